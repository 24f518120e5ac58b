#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <optional>

namespace melliwax {

// A month calendar (weeks start on Monday) limited to the days from `first` to `last`, with
// Cancel and OK. Days outside the range cannot be chosen and the month arrows stop at it.
class DatePickerPanel : public Gtk::Box {
 public:
  DatePickerPanel(std::chrono::year_month_day initial, std::chrono::year_month_day first,
                  std::chrono::year_month_day last, std::chrono::year_month_day today);

  std::chrono::year_month_day selected() const { return selected_; }
  void choose(std::chrono::year_month_day day);
  void showMonth(std::chrono::year_month month);

 private:
  void rebuild();

  std::chrono::year_month_day first_;
  std::chrono::year_month_day last_;
  std::chrono::year_month_day today_;
  std::chrono::year_month_day selected_;
  std::chrono::year_month shown_;
  bool chinese_;
  Gtk::Label headline_;
  Gtk::Label monthTitle_;
  Gtk::Button previous_;
  Gtk::Button next_;
  Gtk::Grid days_;
};

// Opens the date picker as a dialog; `onPicked` gets the chosen day, or nothing when it was
// cancelled or dismissed. `initial` outside the range starts at the nearest end of it.
void showDatePicker(Gtk::Widget& context, std::chrono::year_month_day initial,
                    std::chrono::year_month_day first, std::chrono::year_month_day last,
                    std::chrono::year_month_day today,
                    std::function<void(std::optional<std::chrono::year_month_day>)> onPicked);

}  // namespace melliwax
