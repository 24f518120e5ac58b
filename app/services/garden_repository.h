#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/focus_session.h"
#include "models/garden.h"
#include "services/app_db.h"
#include "utils/clock.h"
#include "utils/observable.h"

namespace melliwax {

// The one place that writes gardens, flowers and focus sessions. It keeps the counters of a
// garden (sessions, nectar minutes, flowers) and of a flower (completed pomodoros, completed)
// in the same write transaction as the rows they summarise, and makes sure every owner has
// exactly one default garden. Every operation works on the rows of the current owner, read
// afresh at each call. Nothing is caught: database errors reach the caller.
class GardenRepository {
 public:
  using DbProvider = std::function<AppDb()>;
  using OwnerProvider = std::function<std::string()>;

  static GardenRepository& instance();

  // `debugOutput` receives the lines about merged default gardens and repointed orphans.
  GardenRepository(DbProvider db, OwnerProvider owner, const Clock& clock, std::ostream& debugOutput);

  // Raised after every write (see each operation), by the sync service for rows from other
  // devices, and when all local data is cleared.
  Revision& revision() { return revision_; }

  // Gardens.
  std::vector<Garden> getAllGardens();
  std::optional<Garden> getGarden(const std::string& id);
  // Stores a new garden at the end of the list; its id, owner and order are assigned here.
  Garden insertGarden(const Garden& garden);
  // Writes the name, colours and icon; never counters, default flag, order or creation time.
  void updateGarden(const Garden& garden);
  // Deletes the garden and its flowers (the default garden never), in one transaction. Its
  // sessions, the honey already earned, move to the default garden, no longer credited to the
  // deleted flowers, and the default garden's session and nectar counters grow by them.
  void deleteGarden(const std::string& id);
  void reorderGardens(const std::vector<Garden>& gardens);
  // Ensures the one default garden: merges duplicates, creates it when missing, repoints rows
  // of deleted gardens to it.
  void flowerDefaultsIfEmpty();
  // Moves the rows of `from` to `to` (sign-in) and merges their default gardens.
  std::int64_t claimLocalData(const std::string& from, const std::string& to);
  // Rewrites every synced row unchanged, so the sync client queues them all for upload.
  void requeueAllForUpload();

  // Flowers, ordered by sort_order then created_at.
  std::vector<Flower> getFlowers(const std::string& gardenId);
  std::vector<Flower> getAllFlowers();
  std::vector<Flower> getTodayFlowers();
  std::vector<Flower> getScheduledFlowers();
  Flower insertFlower(const Flower& flower);
  // Writes title, estimate and scheduled date. A garden id naming another garden of the owner
  // also moves the flower there, to the end of its list, together with the sessions it earned
  // in the old garden: both gardens' flower, session and nectar counters follow, in one
  // transaction. An unknown garden id leaves the flower where it is.
  void updateFlower(const Flower& flower);
  void setFlowerCompleted(const std::string& id, bool completed);
  void deleteFlower(const std::string& id);
  void reorderFlowers(const std::vector<Flower>& flowers);
  // Plants a first flower in the first garden when the owner has none; true when it did.
  bool seedStarterFlower(const std::string& title);

  // Sessions.
  void recordSession(TimePoint completedAt, std::int64_t minutes, const std::optional<std::string>& flowerId,
                     const std::optional<std::string>& gardenId, TimePoint startedAt);
  void recordAbortedSession(const std::optional<std::string>& flowerId,
                            const std::optional<std::string>& gardenId, std::optional<TimePoint> startedAt);
  // Credits a recorded session to another garden and flower, moving the counters of a
  // completed session with it.
  void assignSession(const std::string& sessionId, const std::optional<std::string>& newGarden,
                     const std::optional<std::string>& newFlower);
  std::vector<FocusSession> getSessions(const std::string& gardenId, bool completed, std::int64_t limit,
                                        std::optional<std::int64_t> offset = std::nullopt);
  // Whether a completed (or, with `completed` false, an abandoned) session that started at
  // this instant is on record.
  bool hasSessionStartedAt(TimePoint startedAt, bool completed);

 private:
  static Garden defaultGarden();
  void notifyChanged() { revision_.bump(); }
  void mergeDuplicateDefaultGardens(AppTxn& txn, const std::string& owner);
  void repointOrphanRecords(AppTxn& txn, const std::string& owner);
  std::vector<Flower> queryFlowers(const std::string& where, const SqlArgs& args);
  static void creditFlower(AppTxn& txn, const std::string& flowerId, const std::string& owner);
  // Moves the sessions a flower earned in one garden to another, with the counters they make.
  static void moveFlowerSessions(AppTxn& txn, const std::string& flowerId,
                                 const std::optional<std::string>& from, const std::string& to,
                                 const std::string& owner);
  static std::optional<std::string> defaultGardenId(AppTxn& txn, const std::string& owner);
  // Count and minute sum of the completed sessions matching `where`.
  static std::int64_t completedSessionCount(AppTxn& txn, const std::string& where, const SqlArgs& args);
  static std::int64_t completedSessionMinutes(AppTxn& txn, const std::string& where, const SqlArgs& args);

  DbProvider db_;
  OwnerProvider owner_;
  const Clock& clock_;
  std::ostream& debugOutput_;
  Revision revision_;
};

}  // namespace melliwax
