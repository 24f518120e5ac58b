#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

namespace melliwax {

// One day of the week strip: the short weekday name over a circle with the day of the month.
// The selected day's circle is filled honey yellow; a disabled day (after today) is grey and
// cannot be chosen.
class StorageDayCell : public Gtk::Button {
 public:
  StorageDayCell();

  // `accessible` is what a screen reader says for the day, e.g. "Wednesday 12 March".
  void setDay(const std::string& weekday, int dayOfMonth, bool enabled, bool selected,
              const std::string& accessible);

  bool selected() const { return selected_; }
  const Gtk::Label& weekdayLabel() const { return weekday_; }
  const Gtk::Label& dayLabel() const { return day_; }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label weekday_;
  Gtk::Label day_;
  bool selected_ = false;
};

}  // namespace melliwax
