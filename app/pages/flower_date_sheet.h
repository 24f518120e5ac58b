#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace melliwax {

enum class FlowerDateChoice { today, tomorrow, noDate, custom };

// The rows of the sheet that plans a flower: today, tomorrow, no date, or a day from the
// calendar. Each row closes the sheet with its choice.
class FlowerDateSheet : public Gtk::Box {
 public:
  explicit FlowerDateSheet(std::chrono::year_month_day today);

  Gtk::Button& row(FlowerDateChoice choice) { return rows_[static_cast<std::size_t>(choice)]; }

 private:
  void addRow(FlowerDateChoice choice, char32_t icon, const std::string& title,
              const std::optional<std::string>& detail);

  std::array<Gtk::Button, 4> rows_;
};

// Opens the sheet over the page that holds `context`; `done` gets the chosen row, or nothing
// when the sheet was dismissed.
void showFlowerDateSheet(Gtk::Widget& context, std::chrono::year_month_day today,
                         std::function<void(std::optional<FlowerDateChoice>)> done);

}  // namespace melliwax
