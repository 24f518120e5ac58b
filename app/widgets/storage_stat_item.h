#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <string>

#include "widgets/app_icons.h"

namespace melliwax {

// An icon in a tinted circle.
class StorageIconCircle : public Gtk::DrawingArea {
 public:
  StorageIconCircle(char32_t icon, std::uint32_t argb, int diameter = 40);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  char32_t icon_;
  std::uint32_t argb_;
  int diameter_;
};

// One figure of the overview: the icon circle, the number in large type followed by its
// unit, and the caption below.
class StorageStatItem : public Gtk::Box {
 public:
  StorageStatItem(char32_t icon, std::uint32_t argb);

  void set(std::int64_t value, const std::string& unit, const std::string& caption);

  const Gtk::Label& value() const { return value_; }
  const Gtk::Label& unit() const { return unit_; }
  const Gtk::Label& caption() const { return caption_; }

 private:
  StorageIconCircle circle_;
  Gtk::Box number_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label value_;
  Gtk::Label unit_;
  Gtk::Label caption_;
};

}  // namespace melliwax
