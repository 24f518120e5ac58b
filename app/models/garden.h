#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_row.h"
#include "theme/garden_icons.h"
#include "utils/local_day.h"

namespace melliwax {

// A garden (a project). Colours are 32-bit ARGB values.
struct Garden {
  static constexpr std::uint32_t kDefaultAccentColor = 0xFFF2C94C;
  static constexpr std::uint32_t kDefaultIconColor = 0xFFF2C94C;
  static constexpr std::uint32_t kDefaultIconBackground = 0xFFFBE6B0;

  std::optional<std::string> id{};  // none until inserted
  std::string userId;
  std::string name;
  std::uint32_t accentColor = kDefaultAccentColor;
  GardenIcon icon = GardenIcons::fallback();
  std::uint32_t iconColor = kDefaultIconColor;
  std::uint32_t iconBackground = kDefaultIconBackground;
  std::int64_t sessions = 0;
  std::int64_t nectarMinutes = 0;
  std::int64_t flowers = 0;
  std::optional<TimePoint> createdAt{};
  bool isDefault = false;
  std::int64_t sortOrder = 0;

  // Throws RecordError when the name is null or a column holds the wrong kind of value.
  static Garden fromMap(const Row& row);
  // Values for insert or update; `created_at` is `now` when the garden has no creation time.
  ValueMap toMap(TimePoint now = std::chrono::system_clock::now()) const;
  Garden copyWith(std::int64_t newFlowers) const;

  // The name shown for the garden: the default garden is always "My Garden" / "万花园".
  std::string displayName(bool chinese) const;

  bool operator==(const Garden& other) const = default;
};

}  // namespace melliwax
