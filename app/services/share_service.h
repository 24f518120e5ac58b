#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melliwax {

enum class ShareImageOutcome { saved, cancelled, failed };

struct ShareImageResult {
  ShareImageOutcome outcome = ShareImageOutcome::failed;
  std::optional<std::string> path;  // where the image was saved
  std::string error;                // why it failed, for the log
};

// Asks the user where to save a file (the desktop's save dialog); `chosen` gets the path, or
// nothing when the user cancelled.
using ChooseSavePath = std::function<void(const std::string& title, const std::string& suggestedName,
                                          std::function<void(std::optional<std::string> chosen)>)>;

// Writes `bytes` to `target` so that the target holds either its old content or all of the
// new one: into a temporary file beside it, flushed to disk, then renamed over it. The
// temporary file is removed when any step fails. Throws std::system_error.
void writeFileAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

// Saves an image where the user chooses. `done` gets saved with the path, cancelled when the
// dialog was dismissed, or failed when the file could not be written.
void shareImageBytes(std::vector<std::uint8_t> bytes, const std::string& fileName, const std::string& title,
                     const ChooseSavePath& choose, std::function<void(ShareImageResult)> done);

}  // namespace melliwax
