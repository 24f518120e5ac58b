// melliwax's sync and the official @powersync/node client as two devices of one account, both
// syncing through the local backend: what either writes, changes or deletes reaches the other,
// and at the end both databases hold the same rows, column by column.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "account_fixture.h"
#include "local_backend.h"
#include "powersync_node_peer.h"
#include "services/powersync/schema.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using devbackend::testing::newId;
using nlohmann::json;
using testing::PowerSyncNodePeer;
using namespace std::chrono_literals;

constexpr char kPassword[] = "correct horse 7";
// Generous: a loaded two-core machine may take its time; only a fault takes this long.
constexpr auto kPatience = 120s;

// Lets the main loop run for `span`.
void pump(std::chrono::milliseconds span) {
  const auto deadline = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
}

// Waits, running the main loop, until `done` holds; false after kPatience.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump(200ms);
  }
  return true;
}

// A column of a row, null when the row is missing.
json field(const json& row, const std::string& column) {
  return row.is_object() && row.contains(column) ? row[column] : json();
}

json toJson(const sync::SqlValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::nullptr_t>) {
          return nullptr;
        } else {
          return v;
        }
      },
      value);
}

// Every synced column of a table with its SQLite storage class, so that the same value stored
// as another kind (5 and "5", 5 and 5.0) shows as a difference.
std::string selectAll(const sync::Table& table, const std::string& where = "") {
  std::string sql = "SELECT id";
  for (const auto& column : table.columns) {
    sql += ", " + column.name + ", typeof(" + column.name + ") AS " + column.name + "__type";
  }
  return sql + " FROM " + table.name + where + " ORDER BY id";
}

std::vector<sync::Table> syncedTables() {
  std::vector<sync::Table> tables;
  for (const auto& table : melliwaxSchema().tables) {
    if (!table.localOnly) tables.push_back(table);
  }
  return tables;
}

const sync::Table& tableNamed(const std::string& name) {
  for (const auto& table : melliwaxSchema().tables) {
    if (table.name == name) return table;
  }
  throw std::out_of_range(name);
}

// The melliwax device: its database, account and sync service against the program's backend.
struct Device : testing::AccountFixture {
  // Without its own default garden, as a start that leaves it to the first sync.
  explicit Device(bool seedDefaultGarden = true) : testing::AccountFixture(true, seedDefaultGarden) {}

  void signIn(const std::string& email) {
    ASSERT_TRUE(await<void>([&](auto done) { auth.signIn(email, kPassword, done); }).ok());
  }

  json rows(const std::string& sql, const SqlArgs& args = {}) {
    json result = json::array();
    database.db().rawQueryEach(sql, args, [&result](const Row& row) {
      json object = json::object();
      for (const auto& [name, value] : row) object[name] = toJson(value);
      result.push_back(std::move(object));
    });
    return result;
  }
  // The row with this id, or null.
  json row(const std::string& table, const std::string& id) {
    const json found = rows(selectAll(tableNamed(table), " WHERE id = ?"), {id});
    return found.empty() ? json() : found[0];
  }
  bool queueEmpty() { return !database.database().nextCrudTransaction().has_value(); }

  SyncService sync{preferences, auth, analytics, syncParts()};
};

// The official client's device.
struct NodeDevice {
  explicit NodeDevice(const std::filesystem::path& clients) : peer(clients) {}

  json row(const std::string& table, const std::string& id) {
    const json found = peer.query(selectAll(tableNamed(table), " WHERE id = ?"), json::array({id}));
    return found.empty() ? json() : found[0];
  }

  PowerSyncNodePeer peer;
};

// The differences between two copies of a table, one line each; empty when they are equal.
std::string differences(const std::string& table, const json& mine, const json& theirs) {
  std::ostringstream out;
  std::map<std::string, json> byId;
  for (const auto& row : theirs) byId[row.at("id").get<std::string>()] = row;
  for (const auto& row : mine) {
    const auto id = row.at("id").get<std::string>();
    const auto other = byId.find(id);
    if (other == byId.end()) {
      out << table << " " << id << ": only in melliwax\n";
      continue;
    }
    for (const auto& [column, value] : row.items()) {
      // Numbers compare by value: 3 read back as 3.0 is a difference of storage class only,
      // and that has a column of its own.
      if (field(other->second, column) != value) {
        out << table << " " << id << " " << column << ": melliwax " << value.dump() << ", Node "
            << field(other->second, column).dump() << "\n";
      }
    }
    byId.erase(other);
  }
  for (const auto& [id, row] : byId) out << table << " " << id << ": only in the Node client\n";
  return out.str();
}

class PowerSyncNodeInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = PowerSyncNodePeer::unavailableReason(kClients)) GTEST_SKIP() << *reason;
  }

  static inline const std::filesystem::path kClients{MELLIWAX_NODE_CLIENTS};
};

TEST_F(PowerSyncNodeInteropTest, WritesUpdatesAndDeletesOfEitherReachTheOtherAndBothEndEqual) {
  const std::string email = devbackend::testing::uniqueEmail("interop");
  LocalBackend::shared().signUp(email, kPassword);

  Device device;
  device.sync.init();
  device.signIn(email);
  const std::string owner = device.auth.client()->currentSession()->user.id;
  device.sync.setEnabled(true);
  ASSERT_TRUE(eventually([&] { return device.sync.state().value() == SyncState::synced; }))
      << "melliwax did not finish its first sync";
  const auto defaultGarden = device.rows("SELECT id FROM gardens WHERE is_default = 1");
  ASSERT_EQ(defaultGarden.size(), 1u);
  const std::string defaultGardenId = defaultGarden[0]["id"];

  NodeDevice node(kClients);
  ASSERT_EQ(node.peer.open(LocalBackend::shared().url(), LocalBackend::shared().key(), email, kPassword),
            owner);
  node.peer.connect(kPatience);
  ASSERT_TRUE(eventually([&] { return !node.row("gardens", defaultGardenId).is_null(); }))
      << "melliwax's default garden did not reach the Node client";

  // The Node client plants a garden with a flower, finishes an interval on it and plans a
  // flower in the default garden. Colours are
  // ARGB values above the 32-bit signed range.
  const std::string nodeGarden = newId(), nodeFlower = newId(), keptFlower = newId(), nodeSession = newId();
  const std::int64_t now = 1'797'000'000'000;
  node.peer.execute(
      "INSERT INTO gardens (id, user_id, name, accent_color, icon_key, icon_color, icon_background, "
      "sessions, "
      "nectar_minutes, flowers, created_at, is_default, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?)",
      {nodeGarden, owner, "Planted by Node", 4287349578LL, "spa", 4294198070LL, 4293848814LL, 1, 25, 1, now,
       0, 1});
  node.peer.execute(
      "INSERT INTO flowers (id, user_id, garden_id, title, estimated_pomodoros, completed_pomodoros, "
      "is_completed, "
      "scheduled_date, sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {nodeFlower, owner, nodeGarden, "Flower from Node", 3, 1, 0, nullptr, 0, now + 1});
  node.peer.execute(
      "INSERT INTO flowers (id, user_id, garden_id, title, estimated_pomodoros, completed_pomodoros, "
      "is_completed, "
      "scheduled_date, sort_order, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {keptFlower, owner, defaultGardenId, "Planned by Node", 1, 0, 0, now + 86'400'000, 0, now + 2});
  node.peer.execute(
      "INSERT INTO focus_sessions (id, user_id, garden_id, flower_id, started_at, completed_at, "
      "duration_minutes, "
      "is_completed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {nodeSession, owner, nodeGarden, nodeFlower, now - 1'500'000, now, 25, 1});
  ASSERT_TRUE(eventually([&] {
    return field(device.row("gardens", nodeGarden), "accent_color") == 4287349578LL &&
           field(device.row("flowers", nodeFlower), "title") == "Flower from Node" &&
           field(device.row("flowers", keptFlower), "scheduled_date") == now + 86'400'000 &&
           field(device.row("focus_sessions", nodeSession), "flower_id") == nodeFlower;
  })) << "the Node client's garden, flower and session did not reach melliwax";
  const Garden fromNode = *device.gardens.getGarden(nodeGarden);
  EXPECT_EQ(fromNode.name, "Planted by Node");
  EXPECT_EQ(fromNode.accentColor, 4287349578u);

  // melliwax plants a garden with a flower and finishes intervals on its flower and on the Node
  // client's: its counters change column by column on rows of both origins.
  Garden garden;
  garden.name = "Planted by melliwax";
  const std::string melliwaxGarden = *device.gardens.insertGarden(garden).id;
  Flower flower;
  flower.gardenId = melliwaxGarden;
  flower.title = "Flower from melliwax";
  flower.estimatedPomodoros = 2;
  const std::string melliwaxFlower = *device.gardens.insertFlower(flower).id;
  const TimePoint finished = device.clock.now();
  device.gardens.recordSession(finished, 25, melliwaxFlower, melliwaxGarden, finished - 25min);
  device.gardens.recordSession(finished + 1h, 30, nodeFlower, nodeGarden, finished + 30min);
  ASSERT_TRUE(eventually([&] {
    const json mine = node.row("gardens", melliwaxGarden);
    const json theirs = node.row("gardens", nodeGarden);
    return !mine.is_null() && field(mine, "sessions") == 1 && field(mine, "nectar_minutes") == 25 &&
           field(node.row("flowers", melliwaxFlower), "completed_pomodoros") == 1 &&
           field(theirs, "sessions") == 2 && field(theirs, "nectar_minutes") == 55 &&
           field(node.row("flowers", nodeFlower), "completed_pomodoros") == 2 &&
           node.peer.query("SELECT id FROM focus_sessions").size() == 3;
  })) << "melliwax's garden, flower, sessions and counters did not reach the Node client";

  // Single columns changed on both sides, two of them on the same row at the same time: each
  // side sends only what it changed, so neither change undoes the other.
  node.peer.execute("UPDATE gardens SET name = ? WHERE id = ?",
                    json::array({"Renamed by Node", melliwaxGarden}));
  node.peer.execute("UPDATE flowers SET estimated_pomodoros = ? WHERE id = ?",
                    json::array({6, melliwaxFlower}));
  Flower retitled = *device.gardens.getFlowers(melliwaxGarden).begin();
  retitled.title = "Retitled by melliwax";
  device.gardens.updateFlower(retitled);
  Flower fromNodeFlower = *device.gardens.getFlowers(nodeGarden).begin();
  fromNodeFlower.title = "Node's flower, retitled by melliwax";
  device.gardens.updateFlower(fromNodeFlower);
  const auto bothChanged = [](const json& row) {
    return field(row, "title") == "Retitled by melliwax" && field(row, "estimated_pomodoros") == 6;
  };
  ASSERT_TRUE(eventually([&] {
    return bothChanged(node.row("flowers", melliwaxFlower)) &&
           bothChanged(device.row("flowers", melliwaxFlower)) &&
           field(device.row("gardens", melliwaxGarden), "name") == "Renamed by Node" &&
           field(node.row("flowers", nodeFlower), "title") == "Node's flower, retitled by melliwax";
  })) << "the single-column changes did not all arrive on both sides: melliwax has "
      << device.row("flowers", melliwaxFlower).dump() << ", Node has "
      << node.row("flowers", melliwaxFlower).dump();

  // Deletes: the Node client removes melliwax's flower; melliwax deletes the Node client's
  // garden, which removes its flower and moves its sessions to the default garden.
  node.peer.execute("DELETE FROM flowers WHERE id = ?", json::array({melliwaxFlower}));
  device.gardens.deleteGarden(nodeGarden);
  ASSERT_TRUE(eventually([&] {
    return device.row("flowers", melliwaxFlower).is_null() && node.row("gardens", nodeGarden).is_null() &&
           node.row("flowers", nodeFlower).is_null() &&
           field(node.row("focus_sessions", nodeSession), "garden_id") == defaultGardenId;
  })) << "the deletes did not reach the other side";

  // Both settle with nothing left to upload and the same rows.
  std::string difference;
  const bool settled = eventually([&] {
    if (!device.queueEmpty() || node.peer.state()["queued"] != 0) return false;
    difference.clear();
    for (const auto& table : syncedTables()) {
      difference += differences(table.name, device.rows(selectAll(table)), node.peer.query(selectAll(table)));
    }
    return difference.empty();
  });
  EXPECT_TRUE(settled) << "the two databases differ:\n" << difference;
  for (const auto& table : syncedTables()) {
    const json rows = device.rows(selectAll(table));
    EXPECT_FALSE(rows.empty()) << table.name;
    EXPECT_EQ(LocalBackend::shared().sql("SELECT COUNT(*) FROM public." + table.name + " WHERE user_id = '" +
                                         owner + "'"),
              std::to_string(rows.size()))
        << table.name << " on the server";
  }

  // A device that signs in afterwards downloads the whole history, deletes and superseded
  // versions included, into the same rows.
  Device later(false);
  later.sync.init();
  later.signIn(email);
  later.sync.setEnabled(true);
  ASSERT_TRUE(eventually([&] { return later.sync.state().value() == SyncState::synced; }))
      << "the later device did not finish its first sync";
  const bool joined = eventually([&] {
    difference.clear();
    for (const auto& table : syncedTables()) {
      difference += differences(table.name, later.rows(selectAll(table)), node.peer.query(selectAll(table)));
    }
    return difference.empty() && later.queueEmpty();
  });
  EXPECT_TRUE(joined) << "the later device differs from the Node client:\n" << difference;
  node.peer.request({{"op", "close"}});
}

}  // namespace
}  // namespace melliwax
