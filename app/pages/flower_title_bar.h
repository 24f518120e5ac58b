#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace melliwax {

// The bar at the top of the flower pages: the back action at the start, the title in the
// middle and the page's own action at the end. The back button pops the page with no result.
class FlowerTitleBar : public Gtk::Box {
 public:
  FlowerTitleBar();

  void setTitle(const Glib::ustring& title) { title_.set_text(title); }
  // The back button's tooltip and accessible name follow the language.
  void showTexts();
  // `action` must be managed.
  void setAction(Gtk::Widget& action);

  Gtk::Button& backButton() { return back_; }
  const Gtk::Label& title() const { return title_; }

 private:
  Gtk::Button back_;
  Gtk::Label title_;
};

// A round icon-only button whose tooltip is also its accessible name.
void setIconButtonText(Gtk::Button& button, const Glib::ustring& text);

}  // namespace melliwax
