#pragma once

#include <cstdint>
#include <string>

namespace melliwax {

// Minutes and seconds, each padded to two digits: "25:00", "04:07", "00:00".
std::string countdownText(std::int64_t seconds);
// Minutes unpadded, seconds padded to two digits: "2:00", "1:05", "0:09".
std::string shortCountdownText(std::int64_t seconds);

}  // namespace melliwax
