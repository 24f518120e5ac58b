#pragma once

#include <memory>
#include <string>
#include <vector>

#include "utils/app_file_log.h"

namespace melliwax::testing {

// Keeps every log entry written to it, with its level.
class RecordingLogOutput final : public LogOutput {
 public:
  struct Entry {
    LogLevel level;
    std::string text;
  };

  void write(LogLevel level, std::string entry) override { entries->push_back({level, std::move(entry)}); }

  // Shared, so a test can read the entries after handing the output to a logger.
  std::shared_ptr<std::vector<Entry>> entries = std::make_shared<std::vector<Entry>>();
};

// A logger of its own whose entries a test can read.
struct RecordingLogger {
  RecordingLogger() {
    auto output = std::make_unique<RecordingLogOutput>();
    entries = output->entries;
    logger.setOutput(std::move(output));
  }

  AppFileLogger logger;
  std::shared_ptr<std::vector<RecordingLogOutput::Entry>> entries;
};

}  // namespace melliwax::testing
