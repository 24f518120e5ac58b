#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/garden_icon_circle.h"
#include "utils/observable.h"

namespace melliwax {

// Reads the switch's value and hands it to `done`, at once or later.
using SwitchValueLoader = std::function<void(std::function<void(bool)> done)>;
// Connects `reload` to whatever announces that the value may have changed.
using SwitchChangeSignal = std::function<sigc::connection(std::function<void()> reload)>;

template <typename T>
SwitchChangeSignal changesOf(Observable<T>& observable) {
  return [&observable](std::function<void()> reload) {
    return observable.signalChanged().connect([reload = std::move(reload)](const T&) { reload(); });
  };
}

// A profile row with a switch: the icon in a tinted circle, the title (with an optional element
// after it), an optional subtitle, and the switch. The value comes from a loader: shown as off
// until the first load, loaded again whenever the change signal fires, and of several loads
// under way only the newest one is applied. Toggling shows the new value at once and hands it
// to the change action, which nobody waits for; the next load shows what was really stored.
class ProfileSettingsSwitchRow : public Gtk::EventBox {
 public:
  struct Spec {
    char32_t icon = 0;
    std::uint32_t iconColor = 0;
    std::string title{};
    Gtk::Widget* afterTitle = nullptr;  // becomes part of the row
    std::string subtitle{};
    SwitchValueLoader loadValue{};
    std::function<void(bool)> change{};
    SwitchChangeSignal changeSignal{};
  };

  explicit ProfileSettingsSwitchRow(Spec spec);

  void setTitle(const std::string& title);
  std::string title() const { return title_.get_text(); }
  // None until a load has completed.
  std::optional<bool> value() const { return value_; }
  int loadCount() const { return loads_; }
  Gtk::Switch& control() { return switch_; }

  void load();

 private:
  void show(bool on);

  Spec spec_;
  std::optional<bool> value_;
  int loads_ = 0;
  bool updating_ = false;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  GardenIconCircle circle_{36};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Switch switch_;
  // Held by the row alone: a load that completes after the row has gone finds it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
