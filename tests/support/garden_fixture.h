#pragma once

#include <sstream>
#include <string>

#include "fake_clock.h"
#include "services/garden_repository.h"
#include "services/stats_repository.h"
#include "temp_database.h"

namespace melliwax::testing {

// A garden repository and statistics over a temporary encrypted database, a fake clock and
// an owner the test can change.
struct GardenFixture {
  GardenFixture();

  // An integer column of one row (-1 when the row does not exist).
  std::int64_t intColumn(const std::string& table, const std::string& id, const std::string& column);
  std::int64_t count(const std::string& table, const std::string& where = "1 = 1", const SqlArgs& args = {});
  // A garden row written directly, bypassing the repository (as sync would).
  std::string insertGardenRow(const std::string& owner, bool isDefault, std::int64_t createdAt,
                              std::int64_t sessions = 0, std::int64_t minutes = 0, std::int64_t flowers = 0);

  TempDatabase database;
  FakeClock clock;
  std::ostringstream debug;
  std::string owner = "device-1";
  GardenRepository repository;
  StatsRepository stats;
};

}  // namespace melliwax::testing
