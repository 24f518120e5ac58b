/*
 * Passes a batch on to the backend client as one insert and reduces the outcome to its error
 * pointer.
 */
#include "services/backend_analytics_uploader.h"

namespace melliwax {

void BackendAnalyticsUploader::insert(const nlohmann::json& rows,
                                      std::function<void(std::exception_ptr)> done) {
  client_.insert("analytics_events", rows,
                 [done = std::move(done)](backend::Outcome<void> outcome) { done(outcome.error()); });
}

}  // namespace melliwax
