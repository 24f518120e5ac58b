#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace melliwax::sync {

// One snapshot of the client's sync state.
struct SyncStatus {
  bool connected = false;                    // a stream is open
  bool connecting = false;                   // a stream is being opened or waited for after a failure
  bool downloading = false;                  // a checkpoint has been announced and not yet completed
  bool uploading = false;                    // queued writes are being sent
  bool hasSynced = false;                    // a checkpoint was applied once, in this run or an earlier one
  std::optional<std::int64_t> lastSyncedAt;  // milliseconds since the epoch
  std::optional<std::string> downloadError;  // the last failure of the stream, until it works again
  std::optional<std::string> uploadError;    // the last failure of an upload, until one succeeds

  bool operator==(const SyncStatus&) const = default;
};

}  // namespace melliwax::sync
