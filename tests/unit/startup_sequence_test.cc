/*
 * Checks that start-up steps run one after another, that an asynchronous step holds back the rest
 * until it reports, and that the first failure ends the run. Steps and callbacks write to an
 * Outcome, which the tests then inspect. Asynchronous steps hand their Done callback to the test,
 * which calls it later to stand for work finishing.
 */
#include "startup_sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/error_text.h"

namespace melliwax {
namespace {

// What a run left behind. The failure fields stay empty unless the failure callback was called.
struct Outcome {
  std::vector<std::string> ran;
  bool completed = false;
  std::string failedStep;
  std::string failure;
};

// The callback holds a reference, so the outcome must outlive the sequence, including a Done
// called after run has returned.
StartupSequence::Failed recordFailure(Outcome& outcome) {
  return [&outcome](const std::string& step, std::exception_ptr error) {
    outcome.failedStep = step;
    outcome.failure = errorText(error);
  };
}

TEST(StartupSequence, RunsEveryStepInOrderThenCompletes) {
  Outcome outcome;
  StartupSequence sequence;
  for (const char* name : {"file log", "window manager", "database"}) {
    // The name is captured by value because the loop variable is gone by the time the step runs.
    sequence.add(name, [&outcome, name] { outcome.ran.push_back(name); });
  }
  sequence.run([&outcome] { outcome.completed = true; }, recordFailure(outcome));
  EXPECT_EQ(outcome.ran, (std::vector<std::string>{"file log", "window manager", "database"}));
  EXPECT_TRUE(outcome.completed);
  EXPECT_TRUE(outcome.failedStep.empty());
}

TEST(StartupSequence, AFailingStepStopsEverythingAfterIt) {
  Outcome outcome;
  StartupSequence sequence;
  sequence.add("first", [&outcome] { outcome.ran.push_back("first"); });
  sequence.add("database", [] { throw std::runtime_error("file is not a database"); });
  sequence.add("after", [&outcome] { outcome.ran.push_back("after"); });
  sequence.run([&outcome] { outcome.completed = true; }, recordFailure(outcome));
  EXPECT_EQ(outcome.ran, std::vector<std::string>{"first"});
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStep, "database");
  EXPECT_EQ(outcome.failure, "file is not a database");
}

TEST(StartupSequence, AnAsyncStepIsAwaitedBeforeTheNextStarts) {
  Outcome outcome;
  StartupSequence::Done finishLater;
  StartupSequence sequence;
  sequence.addAsync("sync", [&](StartupSequence::Done done) {
    outcome.ran.push_back("sync started");
    finishLater = std::move(done);
  });
  sequence.add("settings", [&outcome] { outcome.ran.push_back("settings"); });
  sequence.run([&outcome] { outcome.completed = true; }, recordFailure(outcome));

  // Here run has already returned with the step still pending, so neither the next step nor the
  // completion callback may have run.
  EXPECT_EQ(outcome.ran, std::vector<std::string>{"sync started"});
  EXPECT_FALSE(outcome.completed);
  // A null pointer means success. The remaining steps and the completion callback run inside this
  // call.
  finishLater(nullptr);
  EXPECT_EQ(outcome.ran, (std::vector<std::string>{"sync started", "settings"}));
  EXPECT_TRUE(outcome.completed);
  // A step that reports twice does not run the rest twice.
  finishLater(nullptr);
  EXPECT_EQ(outcome.ran.size(), 2u);
}

TEST(StartupSequence, AnAsyncFailureStopsTheSequence) {
  Outcome outcome;
  StartupSequence::Done finishLater;
  StartupSequence sequence;
  sequence.addAsync("sync", [&](StartupSequence::Done done) { finishLater = std::move(done); });
  sequence.add("settings", [&outcome] { outcome.ran.push_back("settings"); });
  sequence.run([&outcome] { outcome.completed = true; }, recordFailure(outcome));
  // A non-null pointer is a failure and is reported under the step's name, just like an exception
  // thrown by an ordinary step.
  finishLater(std::make_exception_ptr(std::runtime_error("wrong key")));
  EXPECT_TRUE(outcome.ran.empty());
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStep, "sync");
  EXPECT_EQ(outcome.failure, "wrong key");
}

}  // namespace
}  // namespace melliwax
