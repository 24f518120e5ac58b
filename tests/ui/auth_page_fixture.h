// What the account page tests share: a real AuthService over a client of the program's local
// backend, with its own encrypted database, preferences and identity; a second service whose
// client cannot be made (the backend unavailable); and a window with a navigator to push the
// pages onto.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "fake_clock.h"
#include "local_backend.h"
#include "recording_log.h"
#include "recording_uploader.h"
#include "services/account_session.h"
#include "services/analytics_service.h"
#include "services/auth_service.h"
#include "services/garden_repository.h"
#include "services/preferences_store.h"
#include "services/user_store.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax::testing {

using devbackend::testing::LocalBackend;
using devbackend::testing::uniqueEmail;

inline LocalBackend& localBackend() { return LocalBackend::shared(); }

// The last code the local backend mailed to `email`, or "" when none.
inline std::string mailedCode(const std::string& email) {
  const auto reply = localBackend().get("/__test/last-code?email=" + email).parsed();
  return reply.is_object() && reply.contains("code") && reply["code"].is_string()
             ? reply["code"].get<std::string>()
             : "";
}

// Makes the next `count` requests to the local backend get `status` and `body`.
inline void failNext(int status, const std::string& body, int count = 1) {
  localBackend().post("/__test/fail-next",
                      nlohmann::json{{"count", count}, {"status", status}, {"body", body}}.dump());
}

inline void advanceServerClock(int seconds) {
  localBackend().post("/__test/clock/advance", nlohmann::json{{"seconds", seconds}}.dump());
}

// Hands the client's outcomes to the GLib main loop; tasks that arrive after the fixture has
// gone are dropped.
inline backend::BackendClient::PostToMain mainLoopPoster(std::weak_ptr<bool> alive) {
  return [alive](std::function<void()> task) {
    struct Held {
      std::weak_ptr<bool> alive;
      std::function<void()> task;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* held = static_cast<Held*>(data);
          if (held->alive.lock()) held->task();
          return G_SOURCE_REMOVE;
        },
        new Held{alive, std::move(task)}, [](gpointer data) { delete static_cast<Held*>(data); });
  };
}

// The signed-in user of the service's client, as the application's session source reads it.
class ClientSession final : public AccountSession {
 public:
  AuthService* auth = nullptr;
  std::optional<std::string> currentUserId() override {
    if (auth == nullptr || auth->client() == nullptr) return std::nullopt;
    const auto session = auth->client()->currentSession();
    if (!session) return std::nullopt;
    return session->user.id;
  }
};

class AuthPageTest : public ::testing::Test {
 protected:
  AuthPageTest() {
    users.load();
    users.settleDeviceId(database.db());
    gardens.flowerDefaultsIfEmpty();
    analytics.init();
    session.auth = &auth;
    auth.initialize();
    unavailable.initialize();
    localBackend().post("/__test/reset", "{}");
    showInWindow(window, host, 520, 900);
  }

  // Pushes `page`; its result goes to `results` (an empty any when it was left).
  template <typename Page>
  Page& push(std::unique_ptr<Page> page) {
    Page& shown = *page;
    navigator.push(std::move(page), [this](std::any result) { results.push_back(std::move(result)); });
    settle();
    return shown;
  }

  void settle() {
    runUntil([this] { return !navigator.transitioning(); });
    pump();
  }

  // Runs the loop until the page's request is over.
  template <typename Page>
  bool awaitIdle(Page& page, int timeoutMs = 20000) {
    const bool idle = runUntil([&page] { return !page.busy(); }, timeoutMs);
    pump();
    return idle;
  }

  // The one result, as true/false, or none when the page was left without one.
  std::optional<bool> onlyResult() {
    EXPECT_EQ(results.size(), 1u);
    if (results.size() != 1 || !results.front().has_value()) return std::nullopt;
    return std::any_cast<bool>(results.front());
  }

  std::string snackbarText() const {
    const Snackbar* shown = host.currentSnackbar();
    return shown == nullptr ? "" : shown->text();
  }

  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  TempDir directory;
  TempDatabase database;
  FakeClock clock;
  std::ostringstream debug;
  RecordingLogger log;
  PreferencesStore preferences{directory.path() / "preferences.json", log.logger};
  ClientSession session;
  UserStore users{preferences, session};
  GardenRepository gardens{[this] { return database.db(); }, [this] { return users.userId(); }, clock, debug};
  RecordingUploader* uploader = nullptr;
  std::ostringstream console;
  AnalyticsService analytics{recordingSink(uploader, clock), console};
  AuthService auth{[this] {
                     return std::make_unique<backend::BackendClient>(
                         localBackend().url(), localBackend().key(), mainLoopPoster(alive),
                         std::make_unique<backend::MemorySessionStore>());
                   },
                   users, gardens, analytics};
  // A service whose client could not be made: the backend is unavailable.
  AuthService unavailable{
      []() -> std::unique_ptr<backend::BackendClient> { throw std::runtime_error("no backend configured"); },
      users, gardens, analytics};

  std::vector<std::any> results;
  Gtk::Window window;
  Gtk::Label root{"profile page"};
  Navigator navigator{root};
  OverlayHost host{navigator};
};

}  // namespace melliwax::testing
