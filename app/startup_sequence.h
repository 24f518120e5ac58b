#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace melliwax {

// Start-up as one ordered list of awaited steps. Each step finishes before the next one
// starts; the first that fails ends the sequence, and nothing after it runs.
class StartupSequence {
 public:
  using Done = std::function<void(std::exception_ptr error)>;
  using Completed = std::function<void()>;
  using Failed = std::function<void(const std::string& step, std::exception_ptr error)>;

  // A step that has finished when it returns (and failed when it throws).
  void add(std::string name, std::function<void()> step);
  // A step that finishes later by calling `done` (with the error when it failed).
  void addAsync(std::string name, std::function<void(Done done)> step);

  const std::vector<std::string> stepNames() const;

  void run(Completed completed, Failed failed);

 private:
  struct Step {
    std::string name;
    std::function<void(Done)> run;
  };

  void runFrom(std::size_t index);

  std::vector<Step> steps_;
  Completed completed_;
  Failed failed_;
};

}  // namespace melliwax
