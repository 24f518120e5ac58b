/*
 * Checks that newUuid() yields lowercase version 7 UUIDs led by the 48-bit creation time in
 * milliseconds, that ids made for one instant still differ, and that later instants sort later as
 * plain text.
 */
#include "services/id_generator.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace melliwax {
namespace {

using namespace std::chrono_literals;

TEST(NewUuid, IsAVersion7UuidLedByItsCreationMilliseconds) {
  const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  // 2025-10-26T01:30:00.123Z = 1761442200123 ms = 0x019a1e22fa3b
  const auto time = std::chrono::system_clock::time_point(1761442200123ms + 999us);
  const std::string id = newUuid(time);
  EXPECT_TRUE(std::regex_match(id, canonical)) << id;
  // The extra 999us must be cut off: rounding up would end this prefix in fa3c.
  EXPECT_EQ(id.substr(0, 13), "019a1e22-fa3b");

  const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const std::string now = newUuid();
  EXPECT_TRUE(std::regex_match(now, canonical)) << now;
  // Skips the dash at index 8 to join the 8 and 4 hex digits of the timestamp.
  const auto millis = std::stoll(now.substr(0, 8) + now.substr(9, 4), nullptr, 16);
  EXPECT_GE(millis, before.time_since_epoch().count());
  EXPECT_LE(millis, before.time_since_epoch().count() + 5000);
}

TEST(NewUuid, IsUniqueAndOrderedByTime) {
  std::set<std::string> ids;
  const auto start = std::chrono::system_clock::now();
  // One shared instant, so just the bits outside the timestamp can tell these ids apart.
  for (int i = 0; i < 2000; ++i) ids.insert(newUuid(start));
  EXPECT_EQ(ids.size(), 2000u);
  EXPECT_LT(newUuid(start), newUuid(start + 1ms));
  EXPECT_LT(newUuid(start + 1ms), newUuid(start + 1h));
}

}  // namespace
}  // namespace melliwax
