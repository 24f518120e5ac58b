/*
 * Maps a garden to and from its database row and picks the name to display. Null colours, icon and
 * counters fall back to defaults on reading, so toMap later writes those defaults as real values.
 */
#include "models/garden.h"

#include "models/record_values.h"

namespace melliwax {

Garden Garden::fromMap(const Row& row) {
  Garden garden;
  garden.id = optionalText(row, "id");
  garden.userId = optionalText(row, "user_id").value_or("");
  garden.name = requiredText(row, "name");
  garden.accentColor = optionalColor(row, "accent_color").value_or(kDefaultAccentColor);
  // A null key is replaced by the key of a value-initialised GardenIcon, so stored and defaulted
  // icons both go through fromKey.
  garden.icon =
      GardenIcons::fromKey(optionalText(row, "icon_key").value_or(GardenIcons::keyOf(GardenIcon{})));
  garden.iconColor = optionalColor(row, "icon_color").value_or(kDefaultIconColor);
  garden.iconBackground = optionalColor(row, "icon_background").value_or(kDefaultIconBackground);
  garden.sessions = optionalInteger(row, "sessions").value_or(0);
  garden.nectarMinutes = optionalInteger(row, "nectar_minutes").value_or(0);
  garden.flowers = optionalInteger(row, "flowers").value_or(0);
  garden.createdAt = optionalTime(row, "created_at");
  garden.isDefault = flag(row, "is_default");
  garden.sortOrder = optionalInteger(row, "sort_order").value_or(0);
  return garden;
}

ValueMap Garden::toMap(TimePoint now) const {
  ValueMap values;
  if (id) values.set("id", *id);
  values.set("user_id", userId);
  values.set("name", name);
  // The unsigned colour widens without a sign: 0xFFF2C94C is stored as 4294101324, and the mask in
  // optionalColor gives the same 32 bits back.
  values.set("accent_color", static_cast<std::int64_t>(accentColor));
  values.set("icon_key", GardenIcons::keyOf(icon));
  values.set("icon_color", static_cast<std::int64_t>(iconColor));
  values.set("icon_background", static_cast<std::int64_t>(iconBackground));
  values.set("sessions", sessions);
  values.set("nectar_minutes", nectarMinutes);
  values.set("flowers", flowers);
  values.set("created_at", toEpochMillis(createdAt.value_or(now)));
  values.set("is_default", static_cast<std::int64_t>(isDefault ? 1 : 0));
  values.set("sort_order", sortOrder);
  return values;
}

Garden Garden::copyWith(std::int64_t newFlowers) const {
  Garden copy = *this;
  copy.flowers = newFlowers;
  return copy;
}

// The default garden's stored name is ignored here, though toMap still writes it.
std::string Garden::displayName(bool chinese) const {
  if (isDefault) return chinese ? "万花园" : "My Garden";
  return name;
}

}  // namespace melliwax
