#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>

#include "widgets/bee_avatar.h"
#include "widgets/fixed_width_column.h"

namespace melliwax {

// The frame of an account page: a top bar with a back button and the brand word centred;
// below, scrolling and centred in a column at most 420 wide, the bee avatar, the title, the
// subtitle and the page's own controls in a rounded, bordered card.
class AuthPageScaffold : public Gtk::Box {
 public:
  static constexpr int kMaxWidth = 420;
  static constexpr int kAvatarSize = 96;

  // `back` runs when the back button is pressed.
  explicit AuthPageScaffold(std::function<void()> back);

  void setTitle(const std::string& title);
  void setSubtitle(const std::string& subtitle);
  // Where the page puts its controls, top to bottom.
  Gtk::Box& body() { return body_; }

  Gtk::Button& backButton() { return back_; }
  const Gtk::Label& brand() const { return brand_; }

 private:
  void showTexts();

  Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button back_;
  Gtk::Label brand_{"melliwax"};
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_{kMaxWidth};
  BeeAvatar avatar_{kAvatarSize};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
};

}  // namespace melliwax
