#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

namespace melliwax {

// The big countdown of the focus and break views ("24:59"), drawn like a label of its style
// classes with tabular figures. A label asks the whole window to lay itself out again at every
// new text, and the overlays of the view then repaint everything they hold; this one keeps the
// size of the widest time it can show, so a new second repaints its own area and nothing else.
class CountdownLabel : public Gtk::Widget {
 public:
  CountdownLabel();

  void set_text(const Glib::ustring& text);
  const Glib::ustring& get_text() const { return text_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Pango::Layout> layoutOf(const Glib::ustring& text);
  // Takes the size of the widest time; true when it changed.
  bool measure();

  Glib::ustring text_;
  Glib::RefPtr<Pango::Layout> layout_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace melliwax
