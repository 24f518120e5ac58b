#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "models/flower.h"

namespace melliwax {

struct FlowerTileActions {
  std::function<void()> focus;
  std::function<void()> edit;
  std::function<void()> complete;
  // The Delete key on the row.
  std::function<void()> remove;
};

// One row of the flower list: the title, the garden and the pomodoros done of the estimate,
// the focus, edit and complete buttons and the drag handle.
class FlowerTile : public Gtk::EventBox {
 public:
  FlowerTile(const Flower& flower, const std::string& gardenName, FlowerTileActions actions);

  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& detailLabel() const { return detail_; }
  Gtk::Button& focusButton() { return focus_; }
  Gtk::Button& editButton() { return edit_; }
  Gtk::Button& completeButton() { return complete_; }
  Gtk::Widget& dragHandle() { return *handle_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void addButton(Gtk::Button& button, char32_t icon, const char* cssClass, const std::string& text,
                 const std::function<void()>& action);

  FlowerTileActions actions_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label detail_;
  Gtk::Button focus_;
  Gtk::Button edit_;
  Gtk::Button complete_;
  Gtk::Widget* handle_ = nullptr;
};

// The muted line under a flower's title: garden · done/estimate pomodoros.
std::string flowerTileDetail(const Flower& flower, const std::string& gardenName);

}  // namespace melliwax
