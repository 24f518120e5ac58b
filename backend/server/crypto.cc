/*
 * Turns raw bytes into URL-safe text and back, signs and hashes through OpenSSL, and makes random
 * tokens and digit codes. Binary data travels in std::string, so size() sets its length and a zero
 * byte is ordinary content. Tokens and codes draw on the same byte source, which throws when
 * OpenSSL cannot fill the buffer.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <regex>
#include <stdexcept>

namespace devbackend {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string randomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random source");
  }
  return bytes;
}

}  // namespace

// Bytes enter value from the right and leave six bits at a time; the mask drops older bits. The
// byte 0xFF gives 63 ('_'), then its last two bits, padded to 110000, give 48 ('w').
std::string base64UrlEncode(const std::string& bytes) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(value >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(value << (6 - bits)) & 63]);
  return out;
}

bool base64UrlDecode(const std::string& text, std::string& bytes) {
  bytes.clear();
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    // Searching exactly 64 characters keeps the array's closing zero byte from matching as a 65th
    // symbol.
    const char* position = std::char_traits<char>::find(kAlphabet, 64, c);
    if (position == nullptr) return false;
    value = (value << 6) | static_cast<unsigned>(position - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  // One character over a multiple of four carries six bits, too few for a byte, so no encoded text
  // has that length.
  return text.size() % 4 != 1;
}

std::string hmacSha256(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

// The encoded text is never shorter than its input, so the cut has enough to take: 4 bytes become
// 6 characters, cut to 4.
std::string randomToken(size_t length) { return base64UrlEncode(randomBytes(length)).substr(0, length); }

std::string randomDigits(size_t length) {
  std::string code;
  while (code.size() < length) {
    auto byte = static_cast<unsigned char>(randomBytes(1)[0]);
    // Bytes 0 to 249 hold each digit 25 times; 250 to 255 would favour 0 to 5 and are drawn again.
    if (byte < 250) code.push_back(static_cast<char>('0' + byte % 10));  // no modulo bias
  }
  return code;
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isUuid(const std::string& text) {
  static const std::regex pattern(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  return std::regex_match(text, pattern);
}

}  // namespace devbackend
