#include "services/user_store.h"

#include <optional>

#include "services/auth_service.h"
#include "services/id_generator.h"
#include "utils/app_file_log.h"

namespace melliwax {

namespace {

// The signed-in user of the account service's backend client.
class AuthServiceSession final : public AccountSession {
 public:
  std::optional<std::string> currentUserId() override {
    const auto* client = AuthService::instance().client();
    if (client == nullptr) return std::nullopt;
    const auto session = client->currentSession();
    if (!session || session->user.id.empty()) return std::nullopt;
    return session->user.id;
  }
};

}  // namespace

UserStore& UserStore::instance() {
  static AuthServiceSession session;
  static UserStore store(PreferencesStore::instance(), session);
  return store;
}

UserStore::UserStore(PreferencesStore& preferences, AccountSession& session)
    : preferences_(preferences), session_(session) {}

namespace {

// The database's copy of the device id, in the local-only settings table (never uploaded).
constexpr char kSettingsTable[] = "timer_settings";
constexpr char kDeviceIdSetting[] = "device_id";

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The id kept in the preferences; an id kept by earlier versions stays this installation's,
// so its rows stay the user's.
template <typename Values>
std::optional<std::string> preferencesId(const Values& values) {
  if (auto id = nonEmpty(values.getString(preference::kDeviceId))) return id;
  return nonEmpty(values.getString(preference::kLegacyUserId));
}

std::optional<std::string> storedDeviceId(AppDb& db) {
  return nonEmpty(firstStringValue(db.query(
      kSettingsTable,
      {.columns = {"value"}, .where = "id = ?", .whereArgs = {std::string(kDeviceIdSetting)}, .limit = 1})));
}

// For a database made before it kept the id: while nobody is signed in, rows are written under
// the device id, and every start makes sure the device owns a default garden (the newest one
// when an account that signed out left its own behind).
std::optional<std::string> ownerOfRows(AppDb& db) {
  if (auto owner = nonEmpty(firstStringValue(db.rawQuery(
          "SELECT user_id FROM gardens WHERE is_default = 1 AND user_id IS NOT NULL AND user_id <> '' "
          "ORDER BY created_at DESC, id DESC LIMIT 1")))) {
    return owner;
  }
  return nonEmpty(firstStringValue(db.rawQuery(
      "SELECT user_id FROM (SELECT user_id, created_at AS at FROM gardens UNION ALL "
      "SELECT user_id, created_at FROM flowers UNION ALL SELECT user_id, completed_at FROM focus_sessions) "
      "WHERE user_id IS NOT NULL AND user_id <> '' ORDER BY at DESC LIMIT 1")));
}

}  // namespace

void UserStore::load() {
  if (auto id = preferencesId(preferences_)) {
    deviceId_ = std::move(*id);
  } else {
    deviceId_ = newUuid();
  }
  syncWithAuth();
}

void UserStore::settleDeviceId(AppDb db) {
  const auto stored = storedDeviceId(db);
  std::optional<std::string> recovered = stored;
  if (!recovered && !hasAccount_) recovered = ownerOfRows(db);

  std::string id;
  std::string source;
  preferences_.change([&](PreferencesStore::Changes& values) {
    if (auto kept = preferencesId(values)) {
      id = std::move(*kept);
    } else if (recovered) {
      id = *recovered;
      source = stored ? "the database's copy" : "the owner of the rows in the database";
    } else {
      id = deviceId_;
      source = "a new id";
    }
    values.setString(preference::kDeviceId, id);
  });
  if (!source.empty()) appFileLogger().info("The preferences had no device id; took " + source);

  if (stored != id) {
    db.transaction([&id](AppTxn& txn) {
      txn.remove(kSettingsTable, "id = ?", {std::string(kDeviceIdSetting)});
      const std::string key = kDeviceIdSetting;
      txn.insert(kSettingsTable, {{"id", key}, {"key", key}, {"value", id}});
    });
  }
  deviceId_ = id;
  syncWithAuth();
}

void UserStore::syncWithAuth() {
  std::string accountId;
  try {
    accountId = session_.currentUserId().value_or("");
  } catch (const std::exception& error) {
    appFileLogger().warning("Reading the account session failed; continuing signed out", error.what());
  }
  hasAccount_ = !accountId.empty();
  userIdChanges_.set(hasAccount_ ? accountId : deviceId_);
}

}  // namespace melliwax
