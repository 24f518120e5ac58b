// Encoding, hashing and random values for tokens and codes (OpenSSL).
#pragma once

#include <string>

namespace devbackend {

std::string base64UrlEncode(const std::string& bytes);
// False for anything that is not unpadded base64url.
bool base64UrlDecode(const std::string& text, std::string& bytes);
std::string hmacSha256(const std::string& key, const std::string& message);
std::string sha256Hex(const std::string& text);
// Random bytes from OpenSSL's CSPRNG, as base64url text of the given length.
std::string randomToken(size_t length);
// A code of decimal digits; leading zeros are part of it.
std::string randomDigits(size_t length);
bool constantTimeEquals(const std::string& a, const std::string& b);
bool isUuid(const std::string& text);

}  // namespace devbackend
