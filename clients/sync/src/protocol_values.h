#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace melliwax::sync {

// A line of the stream that breaks the protocol; the stream is then abandoned.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An op id or checkpoint id: a decimal text of a signed 64-bit integer (never a JSON number,
// which would lose precision above 2^53).
std::int64_t parseOpId(const nlohmann::json& value);

// A checksum, sent signed or unsigned, possibly as a number with a zero fraction; 32-bit
// arithmetic wraps, so both forms of one value give the same result.
std::uint32_t parseChecksum(const nlohmann::json& value);

}  // namespace melliwax::sync
