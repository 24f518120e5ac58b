/*
 * Gives tests a garden repository and a statistics repository over one database, clock and owner,
 * with direct SQL access beside them. Rows can be planted and read back without passing through
 * the repositories under test.
 */
#include "garden_fixture.h"

#include "services/id_generator.h"

namespace melliwax::testing {

// The repositories receive callbacks instead of values, so a test that assigns another owner is
// seen the next time they ask.
GardenFixture::GardenFixture()
    : repository([this] { return database.db(); }, [this] { return owner; }, clock, debug),
      stats([this] { return database.db(); }, [this] { return owner; }, clock) {}

std::int64_t GardenFixture::intColumn(const std::string& table, const std::string& id,
                                      const std::string& column) {
  const auto rows = database.db().query(table, {.columns = {column}, .where = "id = ?", .whereArgs = {id}});
  // A missing row gives -1, while a row without an integer in that column gives 0, so a stored -1
  // looks like a missing row.
  if (rows.empty()) return -1;
  return firstIntValue(rows).value_or(0);
}

// The table and condition are pasted into the statement as text; only args are bound, to the
// question marks in order.
std::int64_t GardenFixture::count(const std::string& table, const std::string& where, const SqlArgs& args) {
  return firstIntValue(database.db().rawQuery("SELECT COUNT(*) FROM " + table + " WHERE " + where, args))
      .value_or(0);
}

// The row goes in as given, without looking for an existing default garden; the new id is returned
// for later lookups.
std::string GardenFixture::insertGardenRow(const std::string& rowOwner, bool isDefault,
                                           std::int64_t createdAt, std::int64_t sessions,
                                           std::int64_t minutes, std::int64_t flowers) {
  const std::string id = newUuid();
  database.db().insert("gardens", {{"id", id},
                                   {"user_id", rowOwner},
                                   {"name", isDefault ? "万花园" : "Garden"},
                                   {"icon_key", "code"},
                                   {"sessions", sessions},
                                   {"nectar_minutes", minutes},
                                   {"flowers", flowers},
                                   {"created_at", createdAt},
                                   {"is_default", std::int64_t{isDefault ? 1 : 0}},
                                   {"sort_order", std::int64_t{0}}});
  return id;
}

}  // namespace melliwax::testing
