#pragma once

#include "backend/backend_client.h"
#include "services/desktop_analytics_sink.h"

namespace melliwax {

// Uploads analytics batches as one insert into the backend table `analytics_events`, through
// the backend client's worker; the answer comes back on the main loop.
class BackendAnalyticsUploader final : public AnalyticsUploader {
 public:
  // `client` must outlive the uploader.
  explicit BackendAnalyticsUploader(backend::BackendClient& client) : client_(client) {}

  void insert(const nlohmann::json& rows, std::function<void(std::exception_ptr)> done) override;

 private:
  backend::BackendClient& client_;
};

}  // namespace melliwax
