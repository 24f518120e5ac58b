#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "models/garden.h"
#include "pages/garden_icon_circle.h"
#include "widgets/app_icons.h"

namespace melliwax {

// One garden in the garden page's list: an accent strip, the icon, the shown name (the
// default garden's fixed name and a "Default" badge), its nectar and flowers, and a drag
// handle. The body is one button that opens the garden.
class GardenCard : public Gtk::Box {
 public:
  explicit GardenCard(Garden garden);

  const Garden& garden() const { return garden_; }
  Gtk::Button& body() { return body_; }
  Gtk::Widget& handle() { return handle_; }
  const Gtk::Label& name() const { return name_; }
  const Gtk::Widget& badge() const { return badge_; }
  const Gtk::Label& nectar() const { return nectar_; }
  const Gtk::Label& flowers() const { return flowers_; }

  // The texts that depend on the language.
  void showTexts();

 private:
  Gtk::Box& metricLine(char32_t icon, Gtk::Label& text);

  Garden garden_;
  Gtk::Button body_;
  Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 12};
  GardenIconCircle icon_{32};
  Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Box nameRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label name_;
  Gtk::Box badge_{Gtk::ORIENTATION_HORIZONTAL, 3};
  Gtk::Label badgeText_;
  Gtk::Box metrics_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Label nectar_;
  Gtk::Label flowers_;
  Gtk::Widget& handle_;
};

}  // namespace melliwax
