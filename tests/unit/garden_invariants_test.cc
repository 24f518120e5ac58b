// A long random sequence of repository operations must keep every counter equal to what the
// rows say. Seeded and reproducible: a failure names the seed and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "garden_fixture.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;

// One instance runs per seed. The helpers draw from the one generator, so adding, removing or
// reordering a draw can change everything a seed does afterwards.
class GardenInvariants : public ::testing::TestWithParam<unsigned>, protected testing::GardenFixture {
 protected:
  // Returns null for an empty list, where size() - 1 would wrap round to a huge bound. The pointer
  // refers into items, so the vector has to outlive it.
  template <typename T>
  const T* pick(const std::vector<T>& items) {
    if (items.empty()) return nullptr;
    return &items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
  }
  // Draws 0 to 99, so chance(85) holds for 85 of the 100 values.
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; }
  // Gives no garden in about 15 of 100 calls, and whenever the list is empty, so callers also run
  // their path without a garden.
  std::optional<std::string> someGarden() {
    const auto gardens = repository.getAllGardens();
    const Garden* garden = chance(85) ? pick(gardens) : nullptr;
    return garden ? garden->id : std::nullopt;
  }
  std::optional<std::string> someFlower() {
    const auto flowers = repository.getAllFlowers();
    const Flower* flower = chance(70) ? pick(flowers) : nullptr;
    return flower ? flower->id : std::nullopt;
  }

  // Empty when every counter agrees with the rows; otherwise what disagrees.
  std::string counterMismatches() {
    std::ostringstream out;
    auto db = database.db();
    // Selects three stored counters, then the same three figures recounted from the rows. Aborted
    // sessions are left out of the recount. SUM over no rows is NULL, so COALESCE turns it into
    // the integer that std::get expects.
    for (const auto& row : db.rawQuery(
             "SELECT g.id, g.sessions, g.nectar_minutes, g.flowers, "
             "(SELECT COUNT(*) FROM focus_sessions s WHERE s.garden_id = g.id AND s.is_completed = 1), "
             "(SELECT COALESCE(SUM(duration_minutes), 0) FROM focus_sessions s WHERE s.garden_id = g.id AND "
             "s.is_completed = 1), "
             "(SELECT COUNT(*) FROM flowers f WHERE f.garden_id = g.id) FROM gardens g")) {
      std::vector<std::int64_t> values;
      std::string id;
      // The id is the one text column, so its type tells it apart. The positions used below rely
      // on the row being walked in select order.
      for (const auto& [column, value] : row) {
        if (const auto* text = std::get_if<std::string>(&value)) {
          id = *text;
        } else {
          values.push_back(std::get<std::int64_t>(value));
        }
      }
      // Indexes 0 to 2 are stored, 3 to 5 recounted. Two completed sessions of 25 minutes and one
      // flower must read 2/50/1 on both sides.
      if (values[0] != values[3] || values[1] != values[4] || values[2] != values[5]) {
        out << "garden " << id << " counters " << values[0] << "/" << values[1] << "/" << values[2]
            << " rows " << values[3] << "/" << values[4] << "/" << values[5] << "\n";
      }
    }
    // Sessions count for a flower whichever garden they sit in. SQLite allows the credited alias
    // in WHERE, so just the disagreeing flowers come back.
    for (const auto& row : db.rawQuery(
             "SELECT f.id, f.completed_pomodoros, (SELECT COUNT(*) FROM focus_sessions s WHERE s.flower_id = "
             "f.id AND "
             "s.is_completed = 1) AS credited FROM flowers f WHERE f.completed_pomodoros <> credited")) {
      out << "flower " << std::get<std::string>(row.at("id")) << " disagrees\n";
    }
    return out.str();
  }

  std::int64_t defaultGardensOf(const std::string& who) {
    return count("gardens", "is_default = 1 AND user_id = ?", {who});
  }

  std::mt19937 random;
};

// Each step applies one operation and then recounts, so a failure points at the step that caused
// it. Repeated case labels weight the mix: recordSession gets 3 of the 17 values, insertFlower and
// assignSession 2 each.
TEST_P(GardenInvariants, CountersFollowTheRowsThroughRandomOperations) {
  const unsigned seed = GetParam();
  random.seed(seed);
  const std::vector<std::string> owners{"device-1", "account-1", "account-2"};
  repository.flowerDefaultsIfEmpty();

  for (int step = 0; step < 400; ++step) {
    clock.advance(std::chrono::minutes(std::uniform_int_distribution<int>(1, 600)(random)));
    const int operation = std::uniform_int_distribution<int>(0, 16)(random);
    std::string done;
    switch (operation) {
      case 0: {
        Garden garden;
        garden.name = "g" + std::to_string(step);
        // An owner can hold several default gardens this way until a later step merges them.
        garden.isDefault = chance(10);  // as another device's default garden would arrive
        repository.insertGarden(garden);
        done = "insertGarden";
        break;
      }
      case 1:
        if (auto id = someGarden()) {
          Garden garden = *repository.getGarden(*id);
          // The added quote would break any statement that pasted the name into its SQL text.
          garden.name += "'";
          garden.icon = GardenIcons::all()[step % 18];
          repository.updateGarden(garden);
        }
        done = "updateGarden";
        break;
      case 2:
        if (auto id = someGarden()) {
          // Sums over the owner's remaining gardens, so what a deleted garden had earned must
          // reappear in another one.
          const auto earned = [&] {
            return database.db().rawQuery(
                "SELECT SUM(sessions), SUM(nectar_minutes) FROM gardens WHERE user_id = ?", {owner});
          };
          const auto before = earned();
          repository.deleteGarden(*id);
          ASSERT_EQ(earned(), before) << "seed " << seed << " step " << step << ": deleting lost honey";
        }
        done = "deleteGarden";
        break;
      case 3: {
        auto gardens = repository.getAllGardens();
        std::shuffle(gardens.begin(), gardens.end(), random);
        repository.reorderGardens(gardens);
        done = "reorderGardens";
        break;
      }
      case 4:
      case 5:
        if (auto garden = someGarden()) {
          Flower flower;
          flower.gardenId = *garden;
          flower.title = "f" + std::to_string(step);
          flower.estimatedPomodoros = std::uniform_int_distribution<int>(1, 7)(random);
          repository.insertFlower(flower);
        }
        done = "insertFlower";
        break;
      case 6:
        if (auto id = someFlower()) {
          chance(50) ? repository.deleteFlower(*id) : repository.setFlowerCompleted(*id, chance(50));
        }
        done = "deleteFlower/setFlowerCompleted";
        break;
      case 7:
      case 8:
      case 9:
        // Flower and garden are picked independently, so a session may credit a flower of one
        // garden while sitting in another.
        repository.recordSession(clock.now(), std::uniform_int_distribution<int>(1, 60)(random), someFlower(),
                                 someGarden(), clock.now() - 25min);
        done = "recordSession";
        break;
      case 10:
        repository.recordAbortedSession(someFlower(), someGarden(), clock.now() - 5min);
        done = "recordAbortedSession";
        break;
      case 11:
      case 12: {
        const auto sessions =
            database.db().rawQuery("SELECT id FROM focus_sessions WHERE user_id = ?", {owner});
        if (const Row* row = pick(sessions)) {
          repository.assignSession(std::get<std::string>(row->at("id")), someGarden(), someFlower());
        }
        done = "assignSession";
        break;
      }
      case 13:
        repository.flowerDefaultsIfEmpty();
        ASSERT_EQ(defaultGardensOf(owner), 1) << "seed " << seed << " step " << step;
        done = "flowerDefaultsIfEmpty";
        break;
      case 14: {
        const std::string to = *pick(owners);
        // The target may equal the current owner, in which case nothing is to be claimed.
        repository.claimLocalData(owner, to);
        owner = to;
        done = "claimLocalData";
        break;
      }
      case 15:
        owner = *pick(owners);
        repository.flowerDefaultsIfEmpty();
        done = "switch owner";
        break;
      case 16:
        if (auto id = someFlower()) {
          if (auto garden = someGarden()) {
            const auto flowers = repository.getAllFlowers();
            // The id was drawn from this same list and nothing is written in between, so the
            // search finds it.
            Flower flower =
                *std::find_if(flowers.begin(), flowers.end(), [&](const Flower& f) { return f.id == id; });
            flower.gardenId = *garden;
            repository.updateFlower(flower);
          }
        }
        done = "updateFlower to another garden";
        break;
    }
    const std::string mismatches = counterMismatches();
    ASSERT_TRUE(mismatches.empty()) << "seed " << seed << " step " << step << " (" << done << "):\n"
                                    << mismatches;
  }
  // Duplicate defaults may remain for owners that were not active last, so each gets a final merge
  // before the count.
  for (const auto& who : owners) {
    owner = who;
    repository.flowerDefaultsIfEmpty();
    EXPECT_EQ(defaultGardensOf(who), 1) << "seed " << seed << " owner " << who;
  }
  EXPECT_TRUE(counterMismatches().empty()) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, GardenInvariants, ::testing::Values(1u, 2u, 3u, 20261214u));

}  // namespace
}  // namespace melliwax
