#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "widgets/app_icons.h"

namespace melliwax {

// One harvest of the day as a timeline row: a honey dot on a line that joins the rows above and
// below (none above the first, none under the last), the time, the garden in bold with the flower after it,
// and "+1" drop at the right. The whole row is a button.
class StorageHarvestEntry : public Gtk::Button {
 public:
  StorageHarvestEntry(const std::string& timeLabel, const std::string& gardenLabel,
                      const std::optional<std::string>& flowerTitle, bool first, bool last);

  const Gtk::Label& timeLabel() const { return time_; }
  // The garden, and the flower after "  ·  " when there is one.
  std::string creditLine() const { return credit_.get_text(); }
  bool last() const { return last_; }

 private:
  class Timeline : public Gtk::DrawingArea {
   public:
    Timeline(bool first, bool last);

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

   private:
    bool first_;
    bool last_;
  };

  bool last_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Timeline timeline_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label time_;
  Gtk::Label credit_;
  Gtk::Box drops_{Gtk::ORIENTATION_HORIZONTAL, 2};
  IconView drop_{AppIcons::waterDrop, 16};
  Gtk::Label plusOne_{"+1"};
};

}  // namespace melliwax
