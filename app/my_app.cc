#include "my_app.h"

#include <gtkmm/label.h>

namespace melliwax {

MyApp::MyApp() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_markup("<span size='xx-large' weight='bold' foreground='#F2C94C'>melliwax</span>");
  auto* notice = Gtk::make_managed<Gtk::Label>();
  notice->set_markup(
      "<span foreground='#FFFFFF'>The timer, gardens and hive arrive with the navigation shell.</span>");
  pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*notice, Gtk::PACK_SHRINK);
  show_all_children();
}

}  // namespace melliwax
