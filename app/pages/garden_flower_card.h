#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>

#include "models/flower.h"
#include "widgets/app_icons.h"

namespace melliwax {

// The round completion check of a flower card: a filled green circle with a white check mark
// for a completed flower, a thin muted ring otherwise. Its colour comes from the stylesheet.
class GardenFlowerCheck : public Gtk::DrawingArea {
 public:
  GardenFlowerCheck();
  void setCompleted(bool completed);
  bool completed() const { return completed_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool completed_ = false;
};

struct GardenFlowerCardActions {
  // Given the flower and the opposite of its completion.
  std::function<void(const Flower&, bool)> onToggle{};
  // The card body.
  std::function<void()> onTap{};
  // The play icon.
  std::function<void()> onStartFocus{};
};

// One flower of a garden: a coloured strip on the left (green when completed, honey otherwise),
// the completion check, the title (muted and struck through when completed) with a "Today" pill
// when it is planned for today, a bloom per completed focus session (a grey hexagon before the
// first), the play icon and, on request, a drag handle. It only displays and reports taps.
class GardenFlowerCard : public Gtk::EventBox {
 public:
  // `now` decides whether the flower is planned for today.
  GardenFlowerCard(Flower flower, GardenFlowerCardActions actions, bool withDragHandle, TimePoint now);

  void setFlower(Flower flower, TimePoint now);
  const Flower& flower() const { return flower_; }

  // The "🌼" repeated once per completed pomodoro; empty for none.
  static std::string blooms(std::int64_t completedPomodoros);

  // The parts, for keyboard focus and tests.
  Gtk::Button& checkButton() { return checkButton_; }
  const GardenFlowerCheck& check() const { return check_; }
  Gtk::Button& body() { return body_; }
  const Gtk::Label& title() const { return title_; }
  bool todayShown() const { return today_.get_visible(); }
  const Gtk::Label& bloomsLabel() const { return blooms_; }
  bool hexagonShown() const { return hexagon_.get_visible(); }
  Gtk::Button& playButton() { return playButton_; }
  // Null without a drag handle.
  Gtk::Widget* dragHandle() const { return dragHandle_; }

 private:
  void show(TimePoint now);

  Flower flower_;
  GardenFlowerCardActions actions_;
  Gtk::Box frame_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button checkButton_;
  GardenFlowerCheck check_;
  Gtk::Button body_;
  Gtk::Box bodyRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label title_;
  Gtk::Label today_;
  Gtk::Label blooms_;
  IconView hexagon_{AppIcons::hexagonOutlined, 20};
  Gtk::Button playButton_;
  Gtk::Widget* dragHandle_ = nullptr;
};

}  // namespace melliwax
