#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "models/weekly_report.h"
#include "widgets/app_icons.h"

namespace melliwax {

// This week's minutes against last week's, as a pill with a trend icon and a sentence.
class WeeklyReportComparison : public Gtk::Box {
 public:
  struct Content {
    char32_t icon;
    std::string text;
  };
  // In the active language.
  static Content of(const WeeklyReport& report);

  explicit WeeklyReportComparison(const WeeklyReport& report);

  const Gtk::Label& text() const { return text_; }
  char32_t icon() const { return icon_.icon(); }

 private:
  IconView icon_;
  Gtk::Label text_;
};

}  // namespace melliwax
