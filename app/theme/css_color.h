#pragma once

#include <cstdint>
#include <string>

#include <gdkmm/rgba.h>

namespace melliwax {

// A number as CSS writes it: always with a decimal point, whatever the process locale (GTK sets
// LC_NUMERIC from the environment, so printf-style formatting would give "0,5" in some locales).
std::string cssNumber(double value);

// A 32-bit ARGB colour as a CSS colour: "rgba(r,g,b,a)".
std::string cssColor(std::uint32_t argb);

// A 32-bit ARGB colour for GDK and Cairo drawing.
Gdk::RGBA rgbaOf(std::uint32_t argb);

// `from` moved towards `to` by `amount` (0 gives `from`, 1 gives `to`), every channel alike.
std::uint32_t blend(std::uint32_t from, std::uint32_t to, double amount);

}  // namespace melliwax
