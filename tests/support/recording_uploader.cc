/*
 * Stands in for the analytics backend: insert records each batch and then settles it by the two
 * flags, while recordingSink puts such an uploader behind a real DesktopAnalyticsSink.
 */
#include "recording_uploader.h"

#include <stdexcept>

#include "services/desktop_analytics_sink.h"

namespace melliwax::testing {

void RecordingUploader::insert(const nlohmann::json& rows, std::function<void(std::exception_ptr)> done) {
  batches.push_back(rows);
  // Holding wins over `fail`: a held answer is whatever the test later passes to it.
  if (holdAnswers) {
    heldAnswers.push_back(std::move(done));
  } else if (fail) {
    done(std::make_exception_ptr(std::runtime_error("backend unreachable")));
  } else {
    done(nullptr);
  }
}

std::vector<nlohmann::json> RecordingUploader::rows() const {
  std::vector<nlohmann::json> all;
  for (const auto& batch : batches) all.insert(all.end(), batch.begin(), batch.end());
  return all;
}

AnalyticsService::SinkFactory recordingSink(RecordingUploader*& uploader, FakeClock& clock) {
  // Captures references, so the caller's pointer and clock must outlive the factory.
  return [&uploader, &clock] {
    auto owned = std::make_unique<RecordingUploader>();
    uploader = owned.get();
    return std::make_unique<DesktopAnalyticsSink>(
        DesktopAnalyticsSink::Config{std::move(owned), [] { return std::string("device-1"); }, "linux",
                                     "1.2.3"},
        clock, clock);
  };
}

}  // namespace melliwax::testing
