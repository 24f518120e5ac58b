#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace melliwax::sync {

// The random salt an encrypted file starts with; the file's key is derived from the passphrase
// and this salt.
using KeySalt = std::array<unsigned char, 16>;

// The salt of an existing file; none for a missing file or one too short to hold it. Only reads.
std::optional<KeySalt> readKeySalt(const std::filesystem::path& file);

// A salt for a file yet to be made.
KeySalt newKeySalt();

// The key a passphrase gives a file with `salt`, derived as opening the file with the
// passphrase would derive it, in the raw form SQLCipher takes in place of a passphrase:
// x'<key><salt>' in hex. Opening with it skips the derivation, the costly part of an open, so
// it can be computed ahead on another thread. A file made with it opens with the passphrase
// and the other way round. A secret like the passphrase: never log or show it.
std::string rawDatabaseKey(std::string_view passphrase, const KeySalt& salt);

}  // namespace melliwax::sync
