/*
 * Runs named steps strictly in turn: runFrom hands each step a done callback, which lets the loop
 * go on, resumes it later or ends it through failed_. The object must outlive any pending done,
 * which holds this.
 */
#include "startup_sequence.h"

#include <memory>

namespace melliwax {

void StartupSequence::add(std::string name, std::function<void()> step) {
  steps_.push_back({std::move(name), [step = std::move(step)](Done done) {
                      try {
                        step();
                      } catch (...) {
                        done(std::current_exception());
                        return;
                      }
                      done(nullptr);
                    }});
}

void StartupSequence::addAsync(std::string name, std::function<void(Done)> step) {
  steps_.push_back({std::move(name), std::move(step)});
}

const std::vector<std::string> StartupSequence::stepNames() const {
  std::vector<std::string> names;
  for (const auto& step : steps_) names.push_back(step.name);
  return names;
}

void StartupSequence::run(Completed completed, Failed failed) {
  completed_ = std::move(completed);
  failed_ = std::move(failed);
  runFrom(0);
}

void StartupSequence::runFrom(std::size_t index) {
  struct Progress {
    bool returned = false;
    bool finished = false;
    bool succeededAtOnce = false;
  };
  // Steps that finish before they return are run in this loop rather than by recursion.
  while (index < steps_.size()) {
    // Shared, because a late done is called after this loop has returned. The finished flag makes
    // a second done for the same step do nothing.
    auto progress = std::make_shared<Progress>();
    steps_[index].run([this, index, progress](std::exception_ptr error) {
      if (progress->finished) return;
      progress->finished = true;
      if (error) {
        failed_(steps_[index].name, error);
      } else if (progress->returned) {
        runFrom(index + 1);
      } else {
        progress->succeededAtOnce = true;
      }
    });
    progress->returned = true;
    // False means the step is still pending or has failed. A pending step's done later finds
    // returned set and calls runFrom(index + 1); a failed one has already reached failed_.
    if (!progress->succeededAtOnce) return;
    ++index;
  }
  completed_();
}

}  // namespace melliwax
