#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace melliwax {

struct SnackbarAction {
  std::string label{};
  std::function<void()> run{};
};

// A short message at the bottom of the window. A persistent message stays until the user
// closes it (or another message replaces it); any other goes away after `duration`.
struct SnackbarSpec {
  std::string text{};
  std::chrono::milliseconds duration{4000};
  std::optional<SnackbarAction> action{};
  bool persistent = false;
};

// The message's widget; the overlay host shows one at a time.
class Snackbar : public Gtk::Revealer {
 public:
  explicit Snackbar(const SnackbarSpec& spec);

  const std::string& text() const { return text_; }
  // Emitted when the action ran or the close button was pressed.
  sigc::signal<void()>& signalDone() { return done_; }

 private:
  std::string text_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label label_;
  std::optional<Gtk::Button> actionButton_;
  std::optional<Gtk::Button> closeButton_;
  sigc::signal<void()> done_;
};

}  // namespace melliwax
