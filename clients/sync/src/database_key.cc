/*
 * Derives the raw key text for a database from a passphrase and a salt. The salt is read from the
 * start of an existing file or drawn at random for a new one. Since both go into the derivation,
 * an existing database can only be opened with the salt from its own file.
 */
#include "sync/database_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fstream>

#include "sqlite_connection.h"
#include "sync/database_error.h"

namespace melliwax::sync {

namespace {

// SQLCipher's key for AES-256.
constexpr int kKeyBytes = 32;

void appendHex(std::string& text, const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xf];
  }
}

}  // namespace

std::optional<KeySalt> readKeySalt(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  KeySalt salt{};
  // A missing file and one shorter than the salt both end here.
  if (!in.read(reinterpret_cast<char*>(salt.data()), salt.size())) return std::nullopt;
  return salt;
}

KeySalt newKeySalt() {
  KeySalt salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw DatabaseError("cannot make a random salt for a new database");
  }
  return salt;
}

std::string rawDatabaseKey(std::string_view passphrase, const KeySalt& salt) {
  // The derivation of the cipher settings every connection sets (PBKDF2 with HMAC-SHA1).
  unsigned char key[kKeyBytes];
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(),
                        static_cast<int>(salt.size()), SqliteConnection::kKdfIterations, EVP_sha1(),
                        kKeyBytes, key) != 1) {
    throw DatabaseError("cannot derive the database key");
  }
  std::string raw = "x'";
  // Three characters for the x and the quotes, then two digits per byte. Reserving them keeps the
  // appends from moving key text to another buffer.
  raw.reserve(3 + 2 * (kKeyBytes + salt.size()));
  appendHex(raw, key, kKeyBytes);
  appendHex(raw, salt.data(), salt.size());
  raw += '\'';
  // Unlike a plain memset, this wipe is not optimized away.
  OPENSSL_cleanse(key, sizeof key);
  return raw;
}

}  // namespace melliwax::sync
