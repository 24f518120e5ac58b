/*
 * Stores an owner's gardens and keeps each garden's stored counters in step when flowers and
 * sessions change hands. Most writes read the owner once, change the tables and then bump the
 * revision so that listeners reload. The default garden is the anchor: deleting a garden hands its
 * sessions there, and flowerDefaultsIfEmpty merges surplus defaults, creates a missing one and
 * only then repoints stray rows, since that last step needs a target. The helpers work on the
 * caller's open transaction, so their reads and writes commit or roll back with it.
 */
#include "services/garden_repository.h"

#include <iostream>

#include "models/record_values.h"
#include "services/app_database.h"
#include "services/id_generator.h"
#include "services/timer_settings_store.h"
#include "services/user_store.h"

namespace melliwax {

namespace {

std::int64_t intOr(const Rows& rows, std::int64_t fallback) { return firstIntValue(rows).value_or(fallback); }

// Whether a session of the owner names a garden that does not exist. Every start asks, and the
// answer is nearly always no: the owner's distinct gardens are walked one at a time through the
// sessions' garden index, a lookup per garden instead of a read of the whole history.
bool sessionsNameAMissingGarden(AppTxn& txn, const std::string& owner) {
  Rows next = txn.rawQuery(
      "SELECT garden_id FROM focus_sessions WHERE user_id = ? AND garden_id IS NOT NULL ORDER BY garden_id "
      "LIMIT 1",
      {owner});
  // Sessions in gardens a, a, a, b take two rounds: a, then b, then an empty result ends the walk.
  // The id grows strictly each time, so the loop cannot revisit a garden.
  while (!next.empty()) {
    const SqlValue gardenId = next.front().at("garden_id");
    // Looked up without the owner, matching the orphan condition in repointOrphanRecords: a garden
    // counts as existing whoever owns it.
    if (txn.rawQuery("SELECT 1 FROM gardens WHERE id = ?", {gardenId}).empty()) return true;
    next = txn.rawQuery(
        "SELECT garden_id FROM focus_sessions WHERE user_id = ? AND garden_id > ? ORDER BY garden_id LIMIT 1",
        {owner, gardenId});
  }
  return false;
}

}  // namespace

// `where` is pasted into the SQL, so it must be a fixed fragment whose placeholders `args` fills
// in order. An OR at its top level would need parentheses, because the appended AND binds tighter.
std::int64_t GardenRepository::completedSessionCount(AppTxn& txn, const std::string& where,
                                                     const SqlArgs& args) {
  return intOr(
      txn.rawQuery("SELECT COUNT(*) FROM focus_sessions WHERE " + where + " AND is_completed = 1", args), 0);
}

std::int64_t GardenRepository::completedSessionMinutes(AppTxn& txn, const std::string& where,
                                                       const SqlArgs& args) {
  // SUM over no rows is NULL; COALESCE turns that into 0 so the result can be added to a counter.
  return intOr(txn.rawQuery("SELECT COALESCE(SUM(duration_minutes), 0) FROM focus_sessions WHERE " + where +
                                " AND is_completed = 1",
                            args),
               0);
}

// Uses the same order as mergeDuplicateDefaultGardens, so while duplicates exist it names the very
// garden a merge would keep.
std::optional<std::string> GardenRepository::defaultGardenId(AppTxn& txn, const std::string& owner) {
  return firstStringValue(txn.rawQuery(
      "SELECT id FROM gardens WHERE is_default = 1 AND user_id = ? ORDER BY created_at ASC, id ASC LIMIT 1",
      {owner}));
}

GardenRepository& GardenRepository::instance() {
  // Database and owner are passed as functions and asked again at each operation, so a change of
  // user takes effect without rebuilding the repository.
  static GardenRepository repository([] { return AppDatabase::instance().db(); },
                                     [] { return UserStore::instance().userId(); }, Clock::system(),
                                     std::cout);
  return repository;
}

// The clock and the stream are held by reference and must outlive the repository.
GardenRepository::GardenRepository(DbProvider db, OwnerProvider owner, const Clock& clock,
                                   std::ostream& debugOutput)
    : db_(std::move(db)), owner_(std::move(owner)), clock_(clock), debugOutput_(debugOutput) {}

// A template without id or owner; flowerDefaultsIfEmpty adds both before storing it.
Garden GardenRepository::defaultGarden() {
  Garden garden;
  garden.name = "万花园";
  garden.accentColor = Garden::kDefaultAccentColor;
  garden.icon = GardenIcons::fallback();
  garden.iconColor = Garden::kDefaultIconColor;
  garden.iconBackground = Garden::kDefaultIconBackground;
  garden.isDefault = true;
  return garden;
}

std::vector<Garden> GardenRepository::getAllGardens() {
  std::vector<Garden> gardens;
  db_().queryEach(
      "gardens",
      {.where = "user_id = ?", .whereArgs = {owner_()}, .orderBy = "sort_order ASC, created_at ASC"},
      [&gardens](const Row& row) { gardens.push_back(Garden::fromMap(row)); });
  return gardens;
}

std::optional<Garden> GardenRepository::getGarden(const std::string& id) {
  const auto rows =
      db_().query("gardens", {.where = "id = ? AND user_id = ?", .whereArgs = {id, owner_()}, .limit = 1});
  if (rows.empty()) return std::nullopt;
  return Garden::fromMap(rows.front());
}

Garden GardenRepository::insertGarden(const Garden& garden) {
  const std::string owner = owner_();
  auto db = db_();
  // MAX over no rows is NULL, so the fallback gives the first garden -1 + 1 = 0. With orders 0, 1
  // and 4 the next is 5; gaps are not filled.
  const std::int64_t next =
      intOr(db.rawQuery("SELECT MAX(sort_order) FROM gardens WHERE user_id = ?", {owner}), -1) + 1;
  ValueMap map = garden.toMap(clock_.now());
  map.set("id", newUuid());
  map.set("user_id", owner);
  map.set("sort_order", next);
  db.insert("gardens", map);
  notifyChanged();
  // Built from the map just stored, so the caller sees the assigned id and order without another
  // read.
  return Garden::fromMap(map);
}

void GardenRepository::updateGarden(const Garden& garden) {
  const ValueMap all = garden.toMap(clock_.now());
  ValueMap values;
  // Only these columns are copied out of the full map. The caller's garden may hold old counters,
  // and writing them back would undo sessions recorded since it was loaded.
  for (const char* column : {"name", "accent_color", "icon_key", "icon_color", "icon_background"}) {
    values.set(column, all.at(column));
  }
  db_().update("gardens", values, "id = ? AND user_id = ?", {optionalValue(garden.id), owner_()});
  notifyChanged();
}

void GardenRepository::deleteGarden(const std::string& id) {
  const std::string owner = owner_();
  auto db = db_();
  const auto rows = db.query(
      "gardens",
      {.columns = {"is_default"}, .where = "id = ? AND user_id = ?", .whereArgs = {id, owner}, .limit = 1});
  // Leaves before any write or notification. An id without a garden row is not stopped here: the
  // owner's sessions that still name it are moved all the same.
  if (!rows.empty() && flag(rows.front(), "is_default")) return;
  // The order matters: flower credits are cleared while the flowers can still be found through
  // their garden, sessions are totalled while they carry the old garden id, and the rows are
  // removed last.
  db.transaction([&](AppTxn& txn) {
    // The honey already earned outlives the garden: its sessions go to the default garden,
    // no longer credited to flowers that are deleted with it.
    txn.update("focus_sessions", {{"flower_id", nullptr}},
               "user_id = ? AND flower_id IN (SELECT id FROM flowers WHERE garden_id = ? AND user_id = ?)",
               {owner, id, owner});
    // Without a default garden the sessions keep the deleted garden's id, which
    // repointOrphanRecords recognises as an orphan later.
    if (const auto target = defaultGardenId(txn, owner)) {
      const std::string earned = "garden_id = ? AND user_id = ?";
      const SqlArgs args{id, owner};
      // Totals come before the update, after which the condition matches nothing. Three completed
      // sessions of 25 minutes add 3 and 75 to the target.
      const std::int64_t sessions = completedSessionCount(txn, earned, args);
      const std::int64_t minutes = completedSessionMinutes(txn, earned, args);
      txn.update("focus_sessions", {{"garden_id", *target}}, earned, args);
      txn.rawUpdate(
          "UPDATE gardens SET sessions = sessions + ?, nectar_minutes = nectar_minutes + ? WHERE id = ?",
          {sessions, minutes, *target});
    }
    txn.remove("flowers", "garden_id = ? AND user_id = ?", {id, owner});
    txn.remove("gardens", "id = ? AND user_id = ?", {id, owner});
  });
  notifyChanged();
}

void GardenRepository::reorderGardens(const std::vector<Garden>& gardens) {
  const std::string owner = owner_();
  auto batch = db_().batch();
  for (std::size_t i = 0; i < gardens.size(); ++i) {
    // A garden without an id is skipped but still uses up its position: a, none, b gives a order 0
    // and b order 2.
    if (!gardens[i].id) continue;
    batch.update("gardens", {{"sort_order", static_cast<std::int64_t>(i)}}, "id = ? AND user_id = ?",
                 {*gardens[i].id, owner});
  }
  batch.commit();
  notifyChanged();
}

void GardenRepository::flowerDefaultsIfEmpty() {
  const std::string owner = owner_();
  db_().transaction([&](AppTxn& txn) {
    // Merging first leaves at most one default garden, so the count below is 0 or 1.
    mergeDuplicateDefaultGardens(txn, owner);
    const std::int64_t defaults =
        intOr(txn.rawQuery("SELECT COUNT(*) FROM gardens WHERE is_default = 1 AND user_id = ?", {owner}), 0);
    if (defaults != 0) {
      txn.update("gardens", {{"icon_key", GardenIcons::keyOf(GardenIcons::fallback())}},
                 "is_default = 1 AND user_id = ?", {owner});
    } else {
      ValueMap map = defaultGarden().toMap(clock_.now());
      map.set("id", newUuid());
      map.set("user_id", owner);
      txn.insert("gardens", map);
    }
    // Must come last: it needs the default garden that the steps above guarantee.
    repointOrphanRecords(txn, owner);
  });
  notifyChanged();
}

void GardenRepository::mergeDuplicateDefaultGardens(AppTxn& txn, const std::string& owner) {
  const auto rows = txn.query("gardens", {.columns = {"id", "sessions", "nectar_minutes", "flowers"},
                                          .where = "is_default = 1 AND user_id = ?",
                                          .whereArgs = {owner},
                                          .orderBy = "created_at ASC, id ASC"});
  if (rows.size() <= 1) return;
  // The oldest default survives, with the id breaking ties, so the choice does not depend on the
  // order in which rows are returned.
  const std::string keep = requiredText(rows.front(), "id");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string drop = requiredText(rows[i], "id");
    txn.update("flowers", {{"garden_id", keep}}, "garden_id = ?", {drop});
    txn.update("focus_sessions", {{"garden_id", keep}}, "garden_id = ?", {drop});
    // Stored counters are added up, not recounted: a kept garden with 4 sessions that absorbs
    // duplicates with 2 and 1 ends at 7. An absent counter adds 0.
    txn.rawUpdate(
        "UPDATE gardens SET sessions = sessions + ?, nectar_minutes = nectar_minutes + ?, flowers = flowers "
        "+ ? "
        "WHERE id = ?",
        {optionalInteger(rows[i], "sessions").value_or(0),
         optionalInteger(rows[i], "nectar_minutes").value_or(0),
         optionalInteger(rows[i], "flowers").value_or(0), keep});
    txn.remove("gardens", "id = ?", {drop});
    // If the dropped garden was the active one, the setting follows to the kept garden instead of
    // naming a deleted row.
    txn.update("timer_settings", {{"value", keep}}, "key = ? AND value = ?",
               {timer_setting::kActiveGardenId, drop});
    debugOutput_ << "Merged default gardens: keep " << keep << ", drop " << drop << std::endl;
  }
}

void GardenRepository::repointOrphanRecords(AppTxn& txn, const std::string& owner) {
  const auto target = defaultGardenId(txn, owner);
  if (!target) return;
  static constexpr char kOrphan[] = "garden_id IS NOT NULL AND garden_id NOT IN (SELECT id FROM gardens)";
  // Despite its name the condition also serves the flowers table, which has the same user_id and
  // garden_id columns.
  const std::string sessionsWhere = std::string("user_id = ? AND ") + kOrphan;
  const std::int64_t flowers =
      intOr(txn.rawQuery("SELECT COUNT(*) FROM flowers WHERE " + sessionsWhere, {owner}), 0);
  // The usual exit, taken before the two totals below have to run over the sessions.
  if (flowers == 0 && !sessionsNameAMissingGarden(txn, owner)) return;
  const std::int64_t sessions = completedSessionCount(txn, sessionsWhere, {owner});
  const std::int64_t minutes = completedSessionMinutes(txn, sessionsWhere, {owner});
  // Only completed sessions are counted here. Orphaned aborted sessions on their own change
  // nothing, but they move along when a completed session or a flower is orphaned too.
  if (sessions == 0 && flowers == 0) return;
  txn.update("focus_sessions", {{"garden_id", *target}}, sessionsWhere, {owner});
  txn.update("flowers", {{"garden_id", *target}}, sessionsWhere, {owner});
  txn.rawUpdate(
      "UPDATE gardens SET sessions = sessions + ?, nectar_minutes = nectar_minutes + ?, flowers = flowers + "
      "? "
      "WHERE id = ?",
      {sessions, minutes, flowers, *target});
  debugOutput_ << "Repointed orphan records to " << *target << ": " << sessions << " sessions, " << flowers
               << " flowers" << std::endl;
}

std::int64_t GardenRepository::claimLocalData(const std::string& from, const std::string& to) {
  // Nothing to move: returns without opening a transaction or notifying.
  if (from.empty() || to.empty() || from == to) return 0;
  const std::int64_t moved = db_().transaction([&](AppTxn& txn) {
    std::int64_t count = 0;
    for (const char* table : {"gardens", "flowers", "focus_sessions"}) {
      count += txn.update(table, {{"user_id", to}}, "user_id = ?", {from});
    }
    // Only after the rows have changed owner can both sides' default gardens be found under `to`.
    // The returned count covers the moved rows, not those merged here.
    mergeDuplicateDefaultGardens(txn, to);
    return count;
  });
  notifyChanged();
  return moved;
}

void GardenRepository::requeueAllForUpload() {
  db_().transaction([](AppTxn& txn) {
    for (const char* table : {"gardens", "flowers", "focus_sessions"}) {
      // Assigning the column to itself still counts as an update of every row, whoever owns it,
      // while no value changes; listeners are therefore not notified.
      txn.rawUpdate(std::string("UPDATE ") + table + " SET user_id = user_id");
    }
  });
}

}  // namespace melliwax
