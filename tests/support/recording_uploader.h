#pragma once

#include <exception>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_clock.h"
#include "services/analytics_service.h"

namespace melliwax::testing {

// Receives analytics batches; answers at once with success, or with an error while `fail`
// is set, or keeps the answer for the test to give when `holdAnswers` is set.
class RecordingUploader final : public AnalyticsUploader {
 public:
  void insert(const nlohmann::json& rows, std::function<void(std::exception_ptr)> done) override;

  // Every row of every batch, in the order they were offered.
  std::vector<nlohmann::json> rows() const;

  std::vector<nlohmann::json> batches;  // every batch offered, failed ones included
  std::vector<std::function<void(std::exception_ptr)>> heldAnswers;
  bool fail = false;
  bool holdAnswers = false;
};

// Makes the sink of an AnalyticsService: events of device "device-1" on `clock`, uploaded to a
// new RecordingUploader that `uploader` points at once the service has made its sink.
AnalyticsService::SinkFactory recordingSink(RecordingUploader*& uploader, FakeClock& clock);

}  // namespace melliwax::testing
