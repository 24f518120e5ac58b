/*
 * Drives the repository of gardens, flowers and focus sessions against a database and compares the
 * outcome with the rows underneath. Tests act through the repository, then read columns directly
 * with intColumn and count, so a counter that drifts from its rows shows up. Many begin with
 * defaultGardenId, because the default garden inherits the records of gardens that disappear. The
 * revision value is read before and after a call to tell a change from a call that did nothing.
 * Where uploads matter, the queue is drained first so that it holds just the operation under test.
 */
#include "services/garden_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "garden_fixture.h"
#include "local_zone.h"
#include "services/id_generator.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::GardenFixture;

// The helpers insert through the repository, which assigns ids and sort orders and keeps the
// counters. insertGardenRow and direct database calls bypass it and set up states the repository
// would not produce itself.
class GardenRepositoryTest : public ::testing::Test, protected GardenFixture {
 protected:
  Garden plainGarden(const std::string& name) {
    Garden garden;
    garden.name = name;
    return repository.insertGarden(garden);
  }

  // Returns the stored flower, whose id later calls need. With the default estimate of 1, a single
  // completed session is enough to finish it.
  Flower plantFlower(const std::string& gardenId, const std::string& title, std::int64_t estimate = 1) {
    Flower flower;
    flower.gardenId = gardenId;
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    return repository.insertFlower(flower);
  }

  // May create or repair the default garden and so raise the revision; take a revision snapshot
  // after this call, not before it.
  std::string defaultGardenId() {
    repository.flowerDefaultsIfEmpty();
    return *firstStringValue(
        database.db().rawQuery("SELECT id FROM gardens WHERE is_default = 1 AND user_id = ?", {owner}));
  }
};

TEST_F(GardenRepositoryTest, DefaultGardenIsCreatedOnceAndAlwaysWearsTheGardenIcon) {
  repository.flowerDefaultsIfEmpty();
  const auto gardens = repository.getAllGardens();
  ASSERT_EQ(gardens.size(), 1u);
  EXPECT_EQ(gardens[0].name, "万花园");
  EXPECT_TRUE(gardens[0].isDefault);
  EXPECT_EQ(gardens[0].icon, GardenIcons::fallback());
  // The stored name stays as it was written; displayName(false) supplies the English one.
  EXPECT_EQ(gardens[0].displayName(false), "My Garden");
  EXPECT_EQ(repository.revision().value(), 1);

  // Changes the icon behind the repository's back. The next call has to restore the key without
  // adding a second garden, and that repair counts as one revision, from 1 to 2.
  database.db().update("gardens", {{"icon_key", "code"}}, "id = ?", {*gardens[0].id});
  repository.flowerDefaultsIfEmpty();
  EXPECT_EQ(count("gardens"), 1);
  EXPECT_EQ(*firstStringValue(database.db().rawQuery("SELECT icon_key FROM gardens")), "yard");
  EXPECT_EQ(repository.revision().value(), 2);
}

TEST_F(GardenRepositoryTest, DuplicateDefaultGardensMergeIntoTheOldest) {
  // The third argument is the creation time, which decides the survivor: 1000 is older than 2000.
  // The last three are the stored sessions, minutes and flowers.
  const std::string keep = insertGardenRow(owner, true, 1000, 2, 50, 1);
  const std::string drop = insertGardenRow(owner, true, 2000, 3, 75, 2);
  auto db = database.db();
  db.insert("flowers", {{"user_id", owner}, {"garden_id", drop}, {"title", "a"}});
  db.insert("flowers", {{"user_id", owner}, {"garden_id", drop}, {"title", "b"}});
  db.insert("focus_sessions", {{"user_id", owner},
                               {"garden_id", drop},
                               {"started_at", std::int64_t{1}},
                               {"completed_at", std::int64_t{2}},
                               {"duration_minutes", std::int64_t{25}},
                               {"is_completed", std::int64_t{1}}});
  // The setting names the garden about to be dropped; left alone, it would point to a missing row
  // after the merge.
  db.insert("timer_settings", {{"id", "active_garden_id"}, {"key", "active_garden_id"}, {"value", drop}});

  repository.flowerDefaultsIfEmpty();

  EXPECT_EQ(count("gardens"), 1);
  // The merge adds the stored counters rather than recounting: 2 + 3 sessions, 50 + 75 minutes and
  // 1 + 2 flowers, although just two flower rows and one session row exist.
  EXPECT_EQ(intColumn("gardens", keep, "sessions"), 5);
  EXPECT_EQ(intColumn("gardens", keep, "nectar_minutes"), 125);
  EXPECT_EQ(intColumn("gardens", keep, "flowers"), 3);
  EXPECT_EQ(count("flowers", "garden_id = ?", {keep}), 2);
  EXPECT_EQ(count("focus_sessions", "garden_id = ?", {keep}), 1);
  EXPECT_EQ(*firstStringValue(db.rawQuery("SELECT value FROM timer_settings WHERE key = 'active_garden_id'")),
            keep);
  EXPECT_NE(debug.str().find("Merged default gardens: keep " + keep + ", drop " + drop + "\n"),
            std::string::npos);
}

TEST_F(GardenRepositoryTest, DeletingTheDefaultGardenDoesNothing) {
  const std::string defaultId = defaultGardenId();
  // Taken after the default garden exists, so an unchanged value shows that the refused deletion
  // notified nobody.
  const int before = repository.revision().value();
  repository.deleteGarden(defaultId);
  EXPECT_EQ(count("gardens"), 1);
  EXPECT_EQ(repository.revision().value(), before);
}

// Rows whose garden vanished without the repository (a deletion synced from another device)
// are picked up by the default garden.
TEST_F(GardenRepositoryTest, RowsOfAGardenDeletedElsewhereMoveToTheDefaultGarden) {
  const std::string defaultId = defaultGardenId();
  const Garden doomed = plainGarden("Thesis");
  for (const char* title : {"one", "two", "three"}) plantFlower(*doomed.id, title);
  for (int i = 0; i < 2; ++i)
    repository.recordSession(clock.now(), 25, std::nullopt, doomed.id, clock.now() - 25min);
  repository.recordAbortedSession(std::nullopt, doomed.id, std::nullopt);
  // Removes the row directly, so its flowers and sessions keep an id that no longer exists.
  database.db().remove("gardens", "id = ?", {*doomed.id});

  repository.flowerDefaultsIfEmpty();

  // With the garden row its counters are gone too, so the totals must come from the orphaned rows:
  // two completed sessions of 25 minutes give 2 and 50.
  EXPECT_EQ(intColumn("gardens", defaultId, "sessions"), 2);
  EXPECT_EQ(intColumn("gardens", defaultId, "nectar_minutes"), 50);
  EXPECT_EQ(intColumn("gardens", defaultId, "flowers"), 3);
  EXPECT_EQ(count("focus_sessions", "garden_id = ?", {defaultId}), 3) << "abandoned rows are repointed too";
  EXPECT_EQ(count("flowers", "garden_id = ?", {defaultId}), 3);
  // The message counts completed sessions: three session rows were moved, but it reports 2.
  EXPECT_NE(debug.str().find("Repointed orphan records to " + defaultId + ": 2 sessions, 3 flowers\n"),
            std::string::npos);
}

TEST_F(GardenRepositoryTest, DeletingAGardenDeletesItsFlowersAndKeepsItsHoney) {
  const std::string defaultId = defaultGardenId();
  const Flower stays = plantFlower(defaultId, "stays");
  repository.recordSession(clock.now(), 30, stays.id, defaultId, clock.now() - 30min);
  const Garden doomed = plainGarden("Thesis");
  const Flower essay = plantFlower(*doomed.id, "essay", 3);
  plantFlower(*doomed.id, "notes");
  for (int i = 0; i < 2; ++i) repository.recordSession(clock.now(), 25, essay.id, doomed.id, clock.now());
  repository.recordAbortedSession(essay.id, doomed.id, std::nullopt);
  // Credited to the doomed garden's flower while sitting in the default garden.
  repository.recordSession(clock.now(), 10, essay.id, defaultId, clock.now());
  // Total before the deletion, to be compared with the total after it; moving sessions between
  // gardens must not change it.
  const std::int64_t honeyBefore = stats.totalHoneyDrops();
  // Empties the queue of everything the setup wrote, so that the deletion is the one transaction
  // found in it later.
  testing::drainUploadQueue(database.database());
  const int revisionBefore = repository.revision().value();

  repository.deleteGarden(*doomed.id);

  EXPECT_FALSE(repository.getGarden(*doomed.id));
  EXPECT_EQ(count("flowers"), 1) << "the garden's flowers go with it";
  // The default garden had 30 + 10 minutes from two sessions and takes over 2 x 25 from the doomed
  // one: 4 sessions and 90 minutes.
  EXPECT_EQ(intColumn("gardens", defaultId, "sessions"), 4);
  EXPECT_EQ(intColumn("gardens", defaultId, "nectar_minutes"), 90);
  EXPECT_EQ(intColumn("gardens", defaultId, "flowers"), 1);
  EXPECT_EQ(count("focus_sessions", "garden_id = ?", {defaultId}), 5) << "abandoned sessions move too";
  // The two completed sessions, the aborted one and the ten-minute one in the default garden all
  // named the essay flower. Each loses that link but keeps its row.
  EXPECT_EQ(count("focus_sessions", "flower_id IS NULL"), 4) << "no session names a deleted flower";
  EXPECT_EQ(count("focus_sessions", "flower_id = ?", {*stays.id}), 1);
  EXPECT_EQ(stats.totalHoneyDrops(), honeyBefore);
  EXPECT_EQ(repository.revision().value(), revisionBefore + 1);
  const auto queued = testing::drainUploadQueue(database.database());
  ASSERT_EQ(queued.size(), 1u) << "one transaction, queued for upload";
  std::set<std::string> deleted;
  // A transaction also carries the updates of moved rows, so just the removals are collected, as
  // table and id.
  for (const auto& entry : queued[0].crud) {
    if (entry.op == sync::UpdateType::remove) deleted.insert(entry.table + ":" + entry.id);
  }
  EXPECT_TRUE(deleted.contains("gardens:" + *doomed.id));
  EXPECT_TRUE(deleted.contains("flowers:" + *essay.id));
}

TEST_F(GardenRepositoryTest, MovingAFlowerTakesItsSessionsAndCountersAlong) {
  const std::string x = defaultGardenId();
  const std::string y = *plainGarden("Y").id;
  plantFlower(y, "already there");
  Flower moved = plantFlower(x, "Essay", 3);
  const Flower neighbour = plantFlower(x, "Neighbour");
  for (int i = 0; i < 2; ++i) repository.recordSession(clock.now(), 25, moved.id, x, clock.now());
  repository.recordSession(clock.now(), 20, neighbour.id, x, clock.now());
  repository.recordAbortedSession(moved.id, x, std::nullopt);
  // Credited to the flower while sitting in a third garden: it stays there.
  const std::string z = *plainGarden("Z").id;
  repository.recordSession(clock.now(), 5, moved.id, z, clock.now());

  // This copy was taken before any session was recorded. The stored count of 3 below therefore
  // shows that updateFlower does not write the caller's older counter back.
  moved.gardenId = y;
  moved.title = "Essay, revised";
  repository.updateFlower(moved);

  const Flower stored = repository.getFlowers(y).back();
  EXPECT_EQ(stored.id, moved.id);
  EXPECT_EQ(stored.title, "Essay, revised");
  EXPECT_EQ(stored.sortOrder, 1) << "joins the end of its new garden";
  EXPECT_EQ(stored.completedPomodoros, 3);
  const auto counters = [&](const std::string& id) {
    return std::vector<std::int64_t>{intColumn("gardens", id, "flowers"),
                                     intColumn("gardens", id, "sessions"),
                                     intColumn("gardens", id, "nectar_minutes")};
  };
  // Before the move x held 2 flowers, 3 completed sessions and 70 minutes. The moved flower takes
  // 1 flower, 2 sessions and 50 minutes to y; the neighbour's 20 minutes stay.
  EXPECT_EQ(counters(x), (std::vector<std::int64_t>{1, 1, 20}));
  EXPECT_EQ(counters(y), (std::vector<std::int64_t>{2, 2, 50}));
  EXPECT_EQ(counters(z), (std::vector<std::int64_t>{0, 1, 5}));
  // The two completed sessions and the aborted one moved. The aborted one changes its garden but
  // adds nothing to y's session counter.
  EXPECT_EQ(count("focus_sessions", "garden_id = ? AND flower_id = ?", {y, *moved.id}), 3);

  // None of these targets is a move. The flower must stay in y with the counters untouched, while
  // the other edits in the same call are still saved.
  struct Case {
    const char* what;
    std::string garden;
  } stays[] = {{"the same garden", y}, {"an unknown garden", "no-such-garden"}, {"no garden", ""}};
  for (const auto& c : stays) {
    moved.gardenId = c.garden;
    moved.estimatedPomodoros = 5;
    repository.updateFlower(moved);
    EXPECT_EQ(*repository.getFlowers(y).back().id, *moved.id) << c.what;
    EXPECT_EQ(intColumn("flowers", *moved.id, "estimated_pomodoros"), 5) << c.what;
    EXPECT_EQ(counters(y), (std::vector<std::int64_t>{2, 2, 50})) << c.what;
  }
  moved.gardenId = insertGardenRow("someone-else", false, 0);
  repository.updateFlower(moved);
  EXPECT_EQ(intColumn("gardens", moved.gardenId, "flowers"), 0) << "never into another owner's garden";
  EXPECT_EQ(counters(y), (std::vector<std::int64_t>{2, 2, 50}));
}

TEST_F(GardenRepositoryTest, GardensAreInsertedAtTheEndUpdatedAndReordered) {
  // Id, owner and sort order are filled in to show that insertGarden ignores them and assigns its
  // own.
  Garden stray;
  stray.id = "caller-id";
  stray.userId = "someone-else";
  stray.sortOrder = 42;
  stray.name = "First";
  const Garden first = repository.insertGarden(stray);
  const Garden second = plainGarden("Second");
  EXPECT_NE(first.id, stray.id);
  EXPECT_EQ(first.userId, owner);
  EXPECT_EQ(first.sortOrder, 0);
  EXPECT_EQ(second.sortOrder, 1);

  Garden edited = first;
  edited.name = "Renamed";
  edited.icon = GardenIcons::all()[4];
  // Sessions and the default flag are not the caller's to change: updateGarden stores the name and
  // icon and leaves these two as they were.
  edited.sessions = 99;
  edited.isDefault = true;
  repository.updateGarden(edited);
  const Garden stored = *repository.getGarden(*first.id);
  EXPECT_EQ(stored.name, "Renamed");
  EXPECT_EQ(GardenIcons::keyOf(stored.icon), "code");
  EXPECT_EQ(stored.sessions, 0);
  EXPECT_FALSE(stored.isDefault);

  const Garden third = plainGarden("Third");
  // The sort order is the position in the list. The garden without an id matches no row but still
  // uses up position 1, so the first garden gets 2.
  repository.reorderGardens({third, Garden{}, first});
  EXPECT_EQ(intColumn("gardens", *third.id, "sort_order"), 0);
  EXPECT_EQ(intColumn("gardens", *first.id, "sort_order"), 2);
  EXPECT_EQ(repository.getAllGardens().front().id, third.id);
}

TEST_F(GardenRepositoryTest, ClaimingMovesEveryRowAndMergesTheDefaults) {
  const std::string deviceDefault = defaultGardenId();
  repository.recordSession(clock.now(), 25, std::nullopt, deviceDefault, clock.now());
  // The older default survives a merge, so the account's garden needs a later creation time than
  // the device's.
  clock.advance(1s);
  const std::string accountDefault =
      insertGardenRow("account-1", true, toEpochMillis(clock.now()), 4, 100, 0);

  const int before = repository.revision().value();
  // Claiming from an owner to itself, or from an empty owner, moves no rows and leaves the
  // revision alone.
  EXPECT_EQ(repository.claimLocalData(owner, owner), 0);
  EXPECT_EQ(repository.claimLocalData("", "account-1"), 0);
  EXPECT_EQ(repository.revision().value(), before);

  // The result counts the rows that changed owner: the device's default garden and its one
  // session.
  EXPECT_EQ(repository.claimLocalData(owner, "account-1"), 2);
  EXPECT_EQ(count("gardens", "user_id = ?", {"account-1"}), 1);
  // 1 session from the device plus the 4 stored for the account.
  EXPECT_EQ(intColumn("gardens", deviceDefault, "sessions"), 5) << "the older default garden is kept";
  // intColumn gives -1 when there is no such row, so this shows that the newer default is gone.
  EXPECT_EQ(intColumn("gardens", accountDefault, "sessions"), -1);
  EXPECT_EQ(count("focus_sessions", "user_id = ?", {"account-1"}), 1);
  EXPECT_EQ(repository.revision().value(), before + 1);
}

TEST_F(GardenRepositoryTest, RequeueQueuesEveryRowWithoutNotifying) {
  const std::string gardenId = defaultGardenId();
  plantFlower(gardenId, "Read");
  repository.recordSession(clock.now(), 25, std::nullopt, gardenId, clock.now());
  // Without this the setup's own writes would still be queued and spoil the counts below.
  testing::drainUploadQueue(database.database());
  const int before = repository.revision().value();

  repository.requeueAllForUpload();

  const auto queued = testing::drainUploadQueue(database.database());
  ASSERT_EQ(queued.size(), 1u);
  // One entry each for the garden, the flower and the session, in a single transaction. The data
  // itself does not change, hence the same revision.
  EXPECT_EQ(queued[0].crud.size(), 3u);
  EXPECT_EQ(repository.revision().value(), before);
}

TEST_F(GardenRepositoryTest, FlowerCountersFollowInsertAndDelete) {
  const std::string gardenId = defaultGardenId();
  const Flower first = plantFlower(gardenId, "Outline");
  const Flower second = plantFlower(gardenId, "Draft");
  EXPECT_EQ(first.sortOrder, 0);
  EXPECT_EQ(second.sortOrder, 1);
  EXPECT_EQ(intColumn("gardens", gardenId, "flowers"), 2);

  repository.deleteFlower(*first.id);
  EXPECT_EQ(intColumn("gardens", gardenId, "flowers"), 1);
  // Sets the counter to 0 while one flower is still planted, so a plain decrement on the next
  // deletion would give -1.
  database.db().update("gardens", {{"flowers", std::int64_t{0}}}, "id = ?", {gardenId});
  repository.deleteFlower(*second.id);
  EXPECT_EQ(intColumn("gardens", gardenId, "flowers"), 0) << "never below zero";

  const int before = repository.revision().value();
  repository.deleteFlower("no-such-flower");
  EXPECT_EQ(repository.revision().value(), before);
}

TEST_F(GardenRepositoryTest, TodayFlowersAreOpenFlowersOfTheLocalDay) {
  testing::LocalTimeZone berlin("Europe/Berlin");
  // Midnight plus a fixed 24 hours would end this day at 23:00 local time and lose the flower at
  // 23:59. The end has to be the next local midnight, which itself already belongs to tomorrow.
  clock.setWallTime(testing::localTime(2025, 10, 26, 12, 0));  // the day the clocks go back: 25 hours long
  const std::string gardenId = defaultGardenId();
  struct Case {
    const char* title;
    TimePoint scheduled;
    bool completed;
    bool today;
  } cases[] = {
      {"at midnight", testing::localTime(2025, 10, 26, 0, 0), false, true},
      {"late", testing::localTime(2025, 10, 26, 23, 59), false, true},
      {"tomorrow", testing::localTime(2025, 10, 27, 0, 0), false, false},
      {"yesterday", testing::localTime(2025, 10, 25, 23, 59), false, false},
      {"done", testing::localTime(2025, 10, 26, 9, 0), true, false},
  };
  for (const auto& c : cases) {
    Flower flower;
    flower.gardenId = gardenId;
    flower.title = c.title;
    flower.scheduledDate = c.scheduled;
    const Flower stored = repository.insertFlower(flower);
    // Completion is set in a separate call after insertion, as the repository does not get it from
    // the flower here.
    if (c.completed) repository.setFlowerCompleted(*stored.id, true);
  }
  std::set<std::string> today;
  for (const auto& flower : repository.getTodayFlowers()) today.insert(flower.title);
  for (const auto& c : cases) EXPECT_EQ(today.contains(c.title), c.today) << c.title;
  // Four of the five: the day does not matter here, but the completed flower is left out.
  EXPECT_EQ(repository.getScheduledFlowers().size(), 4u);
}

TEST_F(GardenRepositoryTest, StarterFlowerIsPlantedOnlyIntoAnEmptyOwner) {
  // The return value tells whether a flower was planted. It takes a garden to plant into and an
  // owner who has no flowers yet, so the second seeding below is refused.
  EXPECT_FALSE(repository.seedStarterFlower("Plant a seed")) << "no garden yet";
  const std::string gardenId = defaultGardenId();
  EXPECT_TRUE(repository.seedStarterFlower("Plant a seed"));
  const auto flowers = repository.getFlowers(gardenId);
  ASSERT_EQ(flowers.size(), 1u);
  EXPECT_EQ(flowers[0].title, "Plant a seed");
  EXPECT_EQ(flowers[0].estimatedPomodoros, 1);
  EXPECT_TRUE(flowers[0].isScheduledToday(clock.now()));
  EXPECT_FALSE(repository.seedStarterFlower("Again"));
  EXPECT_EQ(count("flowers"), 1);
}

TEST_F(GardenRepositoryTest, RecordingSessionsMovesTheCounters) {
  const std::string gardenId = defaultGardenId();
  const Flower flower = plantFlower(gardenId, "Essay", 2);
  repository.recordSession(clock.now(), 25, flower.id, gardenId, clock.now() - 25min);
  // One of two estimated sessions leaves the flower open; the second one reaches the estimate and
  // completes it.
  EXPECT_EQ(intColumn("flowers", *flower.id, "is_completed"), 0);
  repository.recordSession(clock.now(), 25, flower.id, gardenId, clock.now() - 25min);
  EXPECT_EQ(intColumn("flowers", *flower.id, "completed_pomodoros"), 2);
  EXPECT_EQ(intColumn("flowers", *flower.id, "is_completed"), 1);
  EXPECT_EQ(intColumn("gardens", gardenId, "sessions"), 2);
  EXPECT_EQ(intColumn("gardens", gardenId, "nectar_minutes"), 50);

  // A session without garden or flower is stored as a row but moves no counter, and neither does
  // the aborted one after it.
  repository.recordSession(clock.now(), 30, std::nullopt, std::nullopt, clock.now() - 30min);
  repository.recordAbortedSession(flower.id, gardenId, std::nullopt);
  EXPECT_EQ(count("focus_sessions"), 4);
  EXPECT_EQ(intColumn("gardens", gardenId, "sessions"), 2);
  EXPECT_EQ(intColumn("flowers", *flower.id, "completed_pomodoros"), 2);
  // With no start time given, the aborted session starts and ends at the same moment and lasts 0
  // minutes.
  EXPECT_EQ(
      count("focus_sessions", "is_completed = 0 AND duration_minutes = 0 AND started_at = completed_at"), 1);
}

TEST_F(GardenRepositoryTest, ReCreditingASessionMovesCountersOnlyForCompletedSessions) {
  const std::string x = defaultGardenId();
  const std::string y = *plainGarden("Y").id;
  const Flower a = plantFlower(x, "A", 2);
  const Flower b = plantFlower(y, "B", 3);
  // Two sessions bring A to its estimate of 2 and complete it, so that taking one away must reopen
  // it.
  repository.recordSession(clock.now(), 25, a.id, x, clock.now());
  repository.recordSession(clock.now(), 25, a.id, x, clock.now());
  // Both sessions end at the same time, so the id settles which is taken. They are otherwise
  // alike, and either one serves.
  const std::string session = *firstStringValue(
      database.db().rawQuery("SELECT id FROM focus_sessions ORDER BY completed_at DESC, id DESC LIMIT 1"));

  repository.assignSession(session, y, b.id);
  EXPECT_EQ(intColumn("flowers", *a.id, "completed_pomodoros"), 1);
  EXPECT_EQ(intColumn("flowers", *a.id, "is_completed"), 0) << "A falls below its estimate and reopens";
  EXPECT_EQ(intColumn("flowers", *b.id, "completed_pomodoros"), 1);
  EXPECT_EQ(intColumn("gardens", x, "sessions"), 1);
  EXPECT_EQ(intColumn("gardens", y, "nectar_minutes"), 25);

  // Repeating the call must not credit the session twice; y would otherwise show 2 sessions.
  repository.assignSession(session, y, b.id);
  EXPECT_EQ(intColumn("gardens", y, "sessions"), 1) << "same garden and flower: nothing moves";

  // Zeroes y's counters while the session is still there, so that taking it away would lead to -1
  // and -25 without a lower bound.
  database.db().update("gardens", {{"sessions", std::int64_t{0}}, {"nectar_minutes", std::int64_t{0}}},
                       "id = ?", {y});
  repository.assignSession(session, x, std::nullopt);
  EXPECT_EQ(intColumn("gardens", y, "sessions"), 0) << "never negative";
  EXPECT_EQ(intColumn("gardens", y, "nectar_minutes"), 0);
  EXPECT_EQ(intColumn("flowers", *b.id, "completed_pomodoros"), 0);

  repository.recordAbortedSession(a.id, x, std::nullopt);
  const std::string spilled =
      *firstStringValue(database.db().rawQuery("SELECT id FROM focus_sessions WHERE is_completed = 0"));
  // An aborted session never added to these counters, so moving it must not subtract from x or A,
  // nor add to y. Just the row's garden and flower change.
  const auto before =
      std::make_pair(intColumn("gardens", x, "sessions"), intColumn("flowers", *a.id, "completed_pomodoros"));
  repository.assignSession(spilled, y, b.id);
  EXPECT_EQ(
      std::make_pair(intColumn("gardens", x, "sessions"), intColumn("flowers", *a.id, "completed_pomodoros")),
      before);
  EXPECT_EQ(intColumn("gardens", y, "sessions"), 0);
  EXPECT_EQ(count("focus_sessions", "id = ? AND garden_id = ? AND flower_id = ?", {spilled, y, *b.id}), 1);

  const int revisionBefore = repository.revision().value();
  // An unknown id changes nothing and must not raise the revision.
  repository.assignSession("no-such-session", x, std::nullopt);
  EXPECT_EQ(repository.revision().value(), revisionBefore);
}

TEST_F(GardenRepositoryTest, SessionsPageNewestFirst) {
  const std::string gardenId = defaultGardenId();
  for (int i = 0; i < 5; ++i) {
    clock.advance(1min);
    repository.recordSession(clock.now(), 25, std::nullopt, gardenId, clock.now());
  }
  // A limit of 2 with an offset of 1 skips the newest session, leaving those that ended one and
  // two minutes before the current time.
  const auto page = repository.getSessions(gardenId, true, 2, 1);
  ASSERT_EQ(page.size(), 2u);
  // Times are stored in whole milliseconds, so the clock's finer part is cut off before comparing.
  EXPECT_EQ(page[0].completedAt, std::chrono::floor<std::chrono::milliseconds>(clock.now() - 1min));
  EXPECT_EQ(page[1].completedAt, std::chrono::floor<std::chrono::milliseconds>(clock.now() - 2min));
  EXPECT_TRUE(repository.getSessions(gardenId, false, 21).empty());
}

// Paging a garden's history reads an index in its order: every page equals the same slice of
// all the garden's rows sorted by hand, ties in completion time included, and no sort runs.
TEST_F(GardenRepositoryTest, HistoryPagesFollowTheIndexOrderAtAnyOffset) {
  const std::string x = defaultGardenId();
  const std::string y = *plainGarden("Y").id;
  auto db = database.db();
  // Every third row goes to y and every fifth is aborted. That leaves x with 69 completed and 17
  // aborted sessions, enough for several pages of one kind and a single short page of the other.
  for (int i = 0; i < 130; ++i) {
    db.insert("focus_sessions", {{"user_id", owner},
                                 {"garden_id", i % 3 == 0 ? y : x},
                                 {"started_at", std::int64_t{0}},
                                 {"completed_at", std::int64_t{1000 + i / 4}},  // four share each time
                                 {"duration_minutes", std::int64_t{25}},
                                 {"is_completed", std::int64_t{i % 5 == 0 ? 0 : 1}}});
  }
  for (const bool completed : {true, false}) {
    SCOPED_TRACE(completed);
    std::vector<std::pair<std::int64_t, std::string>> expected;
    for (const auto& row :
         db.rawQuery("SELECT completed_at, id FROM focus_sessions WHERE garden_id = ? AND is_completed = ?",
                     {x, std::int64_t{completed ? 1 : 0}})) {
      expected.emplace_back(std::get<std::int64_t>(row.at("completed_at")),
                            std::get<std::string>(row.at("id")));
    }
    // Sorting through reverse iterators gives descending order by time and then by id, the same
    // order that the pages must follow.
    std::sort(expected.rbegin(), expected.rend());
    std::vector<std::pair<std::int64_t, std::string>> paged;
    // Pages advance by 20 but ask for 21 rows; the extra row tells whether more follow. For 69
    // rows the pages hold 21, 21, 21 and 9.
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(expected.size()); offset += 20) {
      const auto page = repository.getSessions(x, completed, 21, offset);
      ASSERT_EQ(page.size(), std::min<std::size_t>(21, expected.size() - offset));
      // Skips the 21st row, which comes back as the first row of the next page and would otherwise
      // be listed twice.
      for (std::size_t i = 0; i < page.size() && i < 20; ++i) {
        paged.emplace_back(toEpochMillis(page[i].completedAt), *page[i].id);
      }
    }
    EXPECT_EQ(paged, expected);
  }
  std::string plan;
  // The statement is spelled out here, so it says something about getSessions just as long as both
  // use the same filter and order.
  for (const auto& row :
       db.rawQuery("EXPLAIN QUERY PLAN SELECT * FROM focus_sessions WHERE user_id = ? AND garden_id = ? AND "
                   "is_completed = ? ORDER BY completed_at DESC, id DESC LIMIT 21 OFFSET 20",
                   {owner, x, std::int64_t{1}})) {
    plan += std::get<std::string>(row.at("detail")) + "\n";
  }
  EXPECT_NE(plan.find("garden_history"), std::string::npos) << plan;
  // SQLite reports a temporary B-tree when it has to sort. Its absence means that the index
  // already supplies the rows in order.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// A counter update that fails half-way through an operation leaves rows and counters as
// they were: each operation is one transaction.
TEST_F(GardenRepositoryTest, AFailedCounterUpdateLeavesEverythingUnchanged) {
  const std::string gardenId = defaultGardenId();
  const Flower flower = plantFlower(gardenId, "Essay", 1);
  repository.recordSession(clock.now(), 25, flower.id, gardenId, clock.now());
  // Makes any update of a garden's session counter fail. ABORT undoes just the failing statement,
  // so changes made earlier in the same operation vanish only if the repository rolls its
  // transaction back.
  database.db().rawUpdate(
      "CREATE TRIGGER fail_counters BEFORE UPDATE OF sessions ON gardens BEGIN SELECT RAISE(ABORT, "
      "'injected'); END");
  // Covers rows as well as counters, since a half-finished operation could leave either one
  // changed.
  const auto snapshot = [&] {
    return std::vector<std::int64_t>{
        count("focus_sessions"), count("flowers"), intColumn("gardens", gardenId, "sessions"),
        intColumn("flowers", *flower.id, "completed_pomodoros"), intColumn("gardens", gardenId, "flowers")};
  };
  const auto before = snapshot();
  const int revisionBefore = repository.revision().value();
  const std::string session = *firstStringValue(database.db().rawQuery("SELECT id FROM focus_sessions"));

  EXPECT_THROW(repository.recordSession(clock.now(), 25, flower.id, gardenId, clock.now()), DatabaseError);
  // Taking the session out of its garden lowers that garden's session counter, which sets off the
  // trigger.
  EXPECT_THROW(repository.assignSession(session, std::nullopt, std::nullopt), DatabaseError);
  EXPECT_EQ(snapshot(), before);
  // The snapshot would not notice a session that had lost its garden, so the link is checked
  // separately.
  EXPECT_EQ(count("focus_sessions", "garden_id = ?", {gardenId}), 1);
  EXPECT_EQ(repository.revision().value(), revisionBefore);
}

}  // namespace
}  // namespace melliwax
