#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace melliwax {

// The day's focus time: a small capital label over the duration in large type.
class StorageTodayFocusCard : public Gtk::Box {
 public:
  StorageTodayFocusCard();

  void set(const std::string& label, const std::string& duration);

  const Gtk::Label& label() const { return label_; }
  const Gtk::Label& duration() const { return duration_; }

 private:
  Gtk::Label label_;
  Gtk::Label duration_;
};

// The hour of peak focus: an icon and a caption, the period of the day as headline, the hour
// range (or a hint) below.
class StoragePeakCard : public Gtk::Box {
 public:
  StoragePeakCard();

  void set(const std::string& caption, const std::string& headline, const std::string& subline);

  const Gtk::Label& headline() const { return headline_; }
  const Gtk::Label& subline() const { return subline_; }

 private:
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label caption_;
  Gtk::Label headline_;
  Gtk::Label subline_;
};

}  // namespace melliwax
