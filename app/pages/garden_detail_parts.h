#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <string>

#include "widgets/app_icons.h"
#include "widgets/progress_indicators.h"

namespace melliwax {

// A bold title filling the row, with an optional control at its end.
class GardenSectionHeader : public Gtk::Box {
 public:
  GardenSectionHeader();
  void setTitle(const std::string& title) { title_.set_text(title); }
  void setTrailing(Gtk::Widget& control);
  const Gtk::Label& title() const { return title_; }

 private:
  Gtk::Label title_;
};

// A full-width bordered box with a centred muted text.
class GardenEmptyHint : public Gtk::Box {
 public:
  GardenEmptyHint();
  void setText(const std::string& text) { text_.set_text(text); }
  const Gtk::Label& text() const { return text_; }

 private:
  Gtk::Label text_;
};

// An icon in the colour of its style class followed by a text.
class GardenInfoLine : public Gtk::Box {
 public:
  GardenInfoLine(char32_t icon, const char* iconClass);
  void setText(const std::string& text) { text_.set_text(text); }
  const Gtk::Label& text() const { return text_; }

 private:
  IconView icon_;
  Gtk::Label text_;
};

// The "Load more" control under a session list: hidden while the list has no more rows; a
// small progress circle and "Loading…", insensitive, while a fetch runs.
class SessionLoadMoreButton : public Gtk::Button {
 public:
  SessionLoadMoreButton();
  void show(bool hasMore, bool loading);
  const Gtk::Label& label() const { return label_; }
  bool spinnerShown() const { return ring_.get_visible(); }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  ProgressRing ring_{16, 2};
  Gtk::Label label_;
};

}  // namespace melliwax
