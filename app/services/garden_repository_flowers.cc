// The flower and session operations of the garden repository.
#include "models/record_values.h"
#include "services/garden_repository.h"
#include "services/id_generator.h"

namespace melliwax {

namespace {

// Flowers sharing a position, as can happen after a reorder of part of a list, fall back to
// creation time.
constexpr char kFlowerOrder[] = "sort_order ASC, created_at ASC";

}  // namespace

// The shared path of the flower list readers. `where` becomes part of the SQL, so callers pass
// fixed text and put values in `args`, in placeholder order; the owner condition is theirs to
// include.
std::vector<Flower> GardenRepository::queryFlowers(const std::string& where, const SqlArgs& args) {
  std::vector<Flower> flowers;
  db_().queryEach("flowers", {.where = where, .whereArgs = args, .orderBy = kFlowerOrder},
                  [&flowers](const Row& row) { flowers.push_back(Flower::fromMap(row)); });
  return flowers;
}

std::vector<Flower> GardenRepository::getFlowers(const std::string& gardenId) {
  return queryFlowers("garden_id = ? AND user_id = ?", {gardenId, owner_()});
}

std::vector<Flower> GardenRepository::getAllFlowers() { return queryFlowers("user_id = ?", {owner_()}); }

std::vector<Flower> GardenRepository::getTodayFlowers() {
  const TimePoint today = startOfLocalDay(clock_.now());
  // The range includes today's midnight and excludes tomorrow's, so a flower set for exactly
  // midnight belongs to one day only. The end is a calendar step, since a local day with a clock
  // change is not 24 hours long.
  const TimePoint tomorrow = addLocalDays(today, 1);
  return queryFlowers("is_completed = 0 AND scheduled_date >= ? AND scheduled_date < ? AND user_id = ?",
                      {toEpochMillis(today), toEpochMillis(tomorrow), owner_()});
}

// Sets no date limits, so overdue flowers and today's are included along with future ones.
std::vector<Flower> GardenRepository::getScheduledFlowers() {
  return queryFlowers("is_completed = 0 AND scheduled_date IS NOT NULL AND user_id = ?", {owner_()});
}

Flower GardenRepository::insertFlower(const Flower& flower) {
  const std::string owner = owner_();
  auto db = db_();
  // Positions are counted per garden: the first flower gets -1 + 1 = 0, and after a highest order
  // of 6 the next gets 7.
  const std::int64_t next =
      firstIntValue(db.rawQuery("SELECT MAX(sort_order) FROM flowers WHERE garden_id = ? AND user_id = ?",
                                {flower.gardenId, owner}))
          .value_or(-1) +
      1;
  ValueMap map = flower.toMap(clock_.now());
  map.set("id", newUuid());
  map.set("user_id", owner);
  map.set("sort_order", next);
  // The row and the garden's flower count change together, so a failure cannot leave one without
  // the other.
  db.transaction([&](AppTxn& txn) {
    txn.insert("flowers", map);
    txn.rawUpdate("UPDATE gardens SET flowers = flowers + 1 WHERE id = ? AND user_id = ?",
                  {flower.gardenId, owner});
  });
  notifyChanged();
  return Flower::fromMap(map);
}

void GardenRepository::updateFlower(const Flower& flower) {
  const std::string owner = owner_();
  auto db = db_();
  const auto current = db.query("flowers", {.columns = {"garden_id"},
                                            .where = "id = ? AND user_id = ?",
                                            .whereArgs = {optionalValue(flower.id), owner},
                                            .limit = 1});
  // Empty both for an unknown flower and for one without a garden; the move test below therefore
  // checks `current` separately.
  const auto oldGarden = current.empty() ? std::nullopt : optionalText(current.front(), "garden_id");
  ValueMap values{{"title", flower.title},
                  {"estimated_pomodoros", flower.estimatedPomodoros},
                  {"scheduled_date", optionalValue(flower.scheduledDate)}};
  db.transaction([&](AppTxn& txn) {
    // A move needs a stored flower, a different garden and a target that belongs to the owner. An
    // empty old garden differs from any id, so a flower without a garden can be moved into one.
    const bool moves = !current.empty() && oldGarden != flower.gardenId &&
                       firstIntValue(txn.rawQuery("SELECT COUNT(*) FROM gardens WHERE id = ? AND user_id = ?",
                                                  {flower.gardenId, owner}))
                               .value_or(0) > 0;
    if (moves) {
      values.set("garden_id", flower.gardenId);
      // The old position means nothing in the new list, so the flower goes to its end. It still
      // has its old garden id at this point and is not part of the maximum.
      values.set("sort_order",
                 firstIntValue(txn.rawQuery("SELECT MAX(sort_order) FROM flowers WHERE garden_id = ? AND "
                                            "user_id = ?",
                                            {flower.gardenId, owner}))
                         .value_or(-1) +
                     1);
    }
    txn.update("flowers", values, "id = ? AND user_id = ?", {optionalValue(flower.id), owner});
    // Dereferencing the id is valid here, because `moves` requires that the query by this id found
    // a row.
    if (moves) moveFlowerSessions(txn, *flower.id, oldGarden, flower.gardenId, owner);
  });
  notifyChanged();
}

void GardenRepository::moveFlowerSessions(AppTxn& txn, const std::string& flowerId,
                                          const std::optional<std::string>& from, const std::string& to,
                                          const std::string& owner) {
  const std::string earned = "flower_id = ? AND garden_id = ? AND user_id = ?";
  const SqlArgs args{flowerId, optionalValue(from), owner};
  // Read before the sessions are rewritten, since the condition names the old garden. Without an
  // old garden both totals stay 0 and just the new garden's flower count grows.
  const std::int64_t sessions = from ? completedSessionCount(txn, earned, args) : 0;
  const std::int64_t minutes = from ? completedSessionMinutes(txn, earned, args) : 0;
  if (from) {
    // Aborted sessions move too, though the totals count completed ones only. Sessions the flower
    // earned in some third garden stay there.
    txn.update("focus_sessions", {{"garden_id", to}}, earned, args);
    // Moving a flower with two 25-minute sessions takes 1 flower, 2 sessions and 50 minutes from
    // here and adds the same below. MAX keeps a counter that is already too low from going
    // negative.
    txn.rawUpdate(
        "UPDATE gardens SET flowers = MAX(0, flowers - 1), sessions = MAX(0, sessions - ?), nectar_minutes = "
        "MAX(0, nectar_minutes - ?) WHERE id = ? AND user_id = ?",
        {sessions, minutes, *from, owner});
  }
  txn.rawUpdate(
      "UPDATE gardens SET flowers = flowers + 1, sessions = sessions + ?, nectar_minutes = nectar_minutes + "
      "? "
      "WHERE id = ? AND user_id = ?",
      {sessions, minutes, to, owner});
}

// Changes the flag alone and leaves the pomodoro count. A flower reopened at 3 of 3 is therefore
// completed again by its next credited session, through creditFlower.
void GardenRepository::setFlowerCompleted(const std::string& id, bool completed) {
  db_().update("flowers", {{"is_completed", std::int64_t{completed ? 1 : 0}}}, "id = ? AND user_id = ?",
               {id, owner_()});
  notifyChanged();
}

void GardenRepository::deleteFlower(const std::string& id) {
  const std::string owner = owner_();
  auto db = db_();
  const auto rows = db.query(
      "flowers", {.columns = {"garden_id"}, .where = "id = ? AND user_id = ?", .whereArgs = {id, owner}});
  // An unknown flower ends here, before the garden's count could be lowered for a row that was
  // never removed.
  if (rows.empty()) return;
  const auto gardenId = optionalText(rows.front(), "garden_id");
  db.transaction([&](AppTxn& txn) {
    // The sessions are left alone, so the garden keeps the sessions and minutes earned with this
    // flower.
    txn.remove("flowers", "id = ? AND user_id = ?", {id, owner});
    if (gardenId) {
      txn.rawUpdate("UPDATE gardens SET flowers = MAX(0, flowers - 1) WHERE id = ? AND user_id = ?",
                    {*gardenId, owner});
    }
  });
  notifyChanged();
}

void GardenRepository::reorderFlowers(const std::vector<Flower>& flowers) {
  const std::string owner = owner_();
  auto batch = db_().batch();
  for (std::size_t i = 0; i < flowers.size(); ++i) {
    // Skipped flowers leave a gap in the numbering, which is harmless because only the relative
    // order is used. Flowers absent from the list keep their old position.
    if (!flowers[i].id) continue;
    batch.update("flowers", {{"sort_order", static_cast<std::int64_t>(i)}}, "id = ? AND user_id = ?",
                 {*flowers[i].id, owner});
  }
  batch.commit();
  notifyChanged();
}

bool GardenRepository::seedStarterFlower(const std::string& title) {
  const std::string owner = owner_();
  auto db = db_();
  // Counts completed flowers as well, so an owner who has finished everything is not given a
  // starter again.
  if (firstIntValue(db.rawQuery("SELECT COUNT(*) FROM flowers WHERE user_id = ?", {owner})).value_or(0) >=
      1) {
    return false;
  }
  // Prefers the default garden, then the first in list order. An owner without gardens gets no
  // flower and false, so flowerDefaultsIfEmpty has to run first for seeding to succeed.
  const auto garden =
      firstStringValue(db.rawQuery("SELECT id FROM gardens WHERE user_id = ? ORDER BY is_default DESC, "
                                   "sort_order ASC, created_at ASC LIMIT 1",
                                   {owner}));
  if (!garden) return false;
  Flower flower;
  flower.gardenId = *garden;
  flower.title = title;
  // Scheduled for now, so the flower shows up in getTodayFlowers at once.
  flower.scheduledDate = clock_.now();
  // Assigns id and position, raises the garden's count and notifies, so nothing of that is
  // repeated here.
  insertFlower(flower);
  return true;
}

void GardenRepository::creditFlower(AppTxn& txn, const std::string& flowerId, const std::string& owner) {
  txn.rawUpdate(
      "UPDATE flowers SET completed_pomodoros = completed_pomodoros + 1 WHERE id = ? AND user_id = ?",
      {flowerId, owner});
  // Runs second so that it sees the raised count: with an estimate of 3, going from 2 to 3
  // completes the flower. It only ever sets the flag; reopening is left to setFlowerCompleted and
  // assignSession.
  txn.rawUpdate(
      "UPDATE flowers SET is_completed = 1 WHERE id = ? AND completed_pomodoros >= estimated_pomodoros AND "
      "user_id = ?",
      {flowerId, owner});
}

void GardenRepository::recordSession(TimePoint completedAt, std::int64_t minutes,
                                     const std::optional<std::string>& flowerId,
                                     const std::optional<std::string>& gardenId, TimePoint startedAt) {
  const std::string owner = owner_();
  // The session, the garden's counters and the flower's credit are one transaction; a failure in
  // any of them leaves no half-counted session.
  db_().transaction([&](AppTxn& txn) {
    txn.insert("focus_sessions", {{"id", newUuid()},
                                  {"user_id", owner},
                                  {"garden_id", optionalValue(gardenId)},
                                  {"flower_id", optionalValue(flowerId)},
                                  {"started_at", toEpochMillis(startedAt)},
                                  {"completed_at", toEpochMillis(completedAt)},
                                  {"duration_minutes", minutes},
                                  {"is_completed", std::int64_t{1}}});
    // Garden and flower are independent: a session may have either, both or neither, and is stored
    // in each case.
    if (gardenId) {
      txn.rawUpdate(
          "UPDATE gardens SET sessions = sessions + 1, nectar_minutes = nectar_minutes + ? WHERE id = ? AND "
          "user_id = ?",
          {minutes, *gardenId, owner});
    }
    if (flowerId) creditFlower(txn, *flowerId, owner);
  });
  notifyChanged();
}

void GardenRepository::recordAbortedSession(const std::optional<std::string>& flowerId,
                                            const std::optional<std::string>& gardenId,
                                            std::optional<TimePoint> startedAt) {
  const TimePoint now = clock_.now();
  // Stored with zero minutes and not completed, so no counter changes and a single insert is
  // enough. Without a known start, the start equals the end.
  db_().insert("focus_sessions", {{"id", newUuid()},
                                  {"user_id", owner_()},
                                  {"garden_id", optionalValue(gardenId)},
                                  {"flower_id", optionalValue(flowerId)},
                                  {"started_at", toEpochMillis(startedAt.value_or(now))},
                                  {"completed_at", toEpochMillis(now)},
                                  {"duration_minutes", std::int64_t{0}},
                                  {"is_completed", std::int64_t{0}}});
  notifyChanged();
}

// Compares the start in the same epoch milliseconds that the recording methods store, so the
// caller must pass the same instant that was recorded.
bool GardenRepository::hasSessionStartedAt(TimePoint startedAt, bool completed) {
  return firstIntValue(db_().rawQuery("SELECT COUNT(*) FROM focus_sessions WHERE started_at = ? AND "
                                      "is_completed = ? AND user_id = ?",
                                      {toEpochMillis(startedAt), std::int64_t{completed ? 1 : 0}, owner_()}))
             .value_or(0) > 0;
}

void GardenRepository::assignSession(const std::string& sessionId,
                                     const std::optional<std::string>& newGarden,
                                     const std::optional<std::string>& newFlower) {
  const std::string owner = owner_();
  auto db = db_();
  const auto rows =
      db.query("focus_sessions", {.columns = {"garden_id", "flower_id", "duration_minutes", "is_completed"},
                                  .where = "id = ? AND user_id = ?",
                                  .whereArgs = {sessionId, owner},
                                  .limit = 1});
  if (rows.empty()) return;
  const Row& row = rows.front();
  // The old garden and flower are read before the update overwrites them; the counters below are
  // corrected from these values.
  const auto oldGarden = optionalText(row, "garden_id");
  const auto oldFlower = optionalText(row, "flower_id");
  const std::int64_t minutes = optionalInteger(row, "duration_minutes").value_or(0);
  const bool completed = flag(row, "is_completed");

  db.transaction([&](AppTxn& txn) {
    txn.update("focus_sessions",
               {{"garden_id", optionalValue(newGarden)}, {"flower_id", optionalValue(newFlower)}},
               "id = ? AND user_id = ?", {sessionId, owner});
    // An aborted session was never counted, so only its links change. This leaves just the lambda:
    // the update is still committed and listeners are still notified.
    if (!completed) return;
    // Two empty values compare equal, so a session that stays without a garden touches no counter.
    // The flower is compared separately below, because it can change while the garden stays the
    // same.
    if (oldGarden != newGarden) {
      if (oldGarden) {
        txn.rawUpdate(
            "UPDATE gardens SET sessions = MAX(0, sessions - 1), nectar_minutes = MAX(0, nectar_minutes - ?) "
            "WHERE id = ? AND user_id = ?",
            {minutes, *oldGarden, owner});
      }
      if (newGarden) {
        txn.rawUpdate(
            "UPDATE gardens SET sessions = sessions + 1, nectar_minutes = nectar_minutes + ? WHERE id = ? "
            "AND user_id = ?",
            {minutes, *newGarden, owner});
      }
    }
    if (oldFlower != newFlower) {
      if (oldFlower) {
        // SQL computes both assignments from the old row, so the CASE repeats the subtraction. At
        // 3 of 3 the count drops to 2 and the flower reopens; at 5 of 3 it drops to 4 and the flag
        // stays as it was.
        txn.rawUpdate(
            "UPDATE flowers SET completed_pomodoros = MAX(0, completed_pomodoros - 1), is_completed = CASE "
            "WHEN "
            "completed_pomodoros - 1 < estimated_pomodoros THEN 0 ELSE is_completed END WHERE id = ? AND "
            "user_id = ?",
            {*oldFlower, owner});
      }
      // May complete the new flower, just as recording the session on it directly would have done.
      if (newFlower) creditFlower(txn, *newFlower, owner);
    }
  });
  notifyChanged();
}

std::vector<FocusSession> GardenRepository::getSessions(const std::string& gardenId, bool completed,
                                                        std::int64_t limit,
                                                        std::optional<std::int64_t> offset) {
  std::vector<FocusSession> sessions;
  // The id settles ties between sessions completed in the same millisecond. Without it their order
  // could differ between queries, and pages read with `limit` and `offset` could repeat or skip a
  // session.
  db_().queryEach("focus_sessions",
                  {.where = "user_id = ? AND garden_id = ? AND is_completed = ?",
                   .whereArgs = {owner_(), gardenId, std::int64_t{completed ? 1 : 0}},
                   .orderBy = "completed_at DESC, id DESC",
                   .limit = limit,
                   .offset = offset},
                  [&sessions](const Row& row) { sessions.push_back(FocusSession::fromMap(row)); });
  return sessions;
}

}  // namespace melliwax
