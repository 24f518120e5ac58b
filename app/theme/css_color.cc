/*
 * Converts packed ARGB colours to CSS text and GDK colours, and mixes two of them. Each conversion
 * takes its bytes through channel(), with alpha in the top eight bits.
 */
#include "theme/css_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace melliwax {

namespace {

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

std::uint32_t clampChannel(double value) {
  return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

std::string cssNumber(double value) {
  char text[32];
  // Three decimals are enough for an alpha byte: 128 / 255 becomes 0.502.
  const auto end = std::to_chars(text, text + sizeof text, std::round(value * 1000) / 1000).ptr;
  return std::string(text, end);
}

std::string cssColor(std::uint32_t argb) {
  return "rgba(" + std::to_string(channel(argb, 16)) + "," + std::to_string(channel(argb, 8)) + "," +
         std::to_string(channel(argb, 0)) + "," + cssNumber(channel(argb, 24) / 255.0) + ")";
}

Gdk::RGBA rgbaOf(std::uint32_t argb) {
  Gdk::RGBA rgba;
  rgba.set_rgba(channel(argb, 16) / 255.0, channel(argb, 8) / 255.0, channel(argb, 0) / 255.0,
                channel(argb, 24) / 255.0);
  return rgba;
}

// Alpha is mixed like the colours. Halfway from 0x00 to 0xFF is 127.5, which rounds to 128; an
// amount outside 0 to 1 is clamped per channel.
std::uint32_t blend(std::uint32_t from, std::uint32_t to, double amount) {
  std::uint32_t result = 0;
  for (int shift : {24, 16, 8, 0}) {
    const double a = channel(from, shift);
    const double b = channel(to, shift);
    result |= clampChannel(a + (b - a) * amount) << shift;
  }
  return result;
}

}  // namespace melliwax
