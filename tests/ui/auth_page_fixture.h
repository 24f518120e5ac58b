// What the account page tests share: the real AuthService over a client of the program's local
// backend, a second one whose client cannot be made (the backend unavailable), and a window with
// a navigator to push the pages onto.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "local_backend.h"
#include "ui_events.h"
#include "widgets/auth_text_field.h"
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

class AuthPageTest : public ::testing::Test {
 protected:
  AuthPageTest() {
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

  // A key pressed in a field that has the keyboard, as the user presses it there.
  void press(AuthTextField& field, guint key = GDK_KEY_Return) {
    activateWindow(window);
    field.focusInput();
    sendKey(field.entry(), key);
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

  AccountFixture account;
  AccountFixture offline{false};
  AuthService& auth = account.auth;
  UserStore& users = account.users;
  // A service whose client could not be made: the backend is unavailable.
  AuthService& unavailable = offline.auth;

  std::vector<std::any> results;
  Gtk::Window window;
  Gtk::Label root{"profile page"};
  Navigator navigator{root};
  OverlayHost host{navigator};
};

}  // namespace melliwax::testing
