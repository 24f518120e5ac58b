#pragma once

#include <gtkmm/container.h>

#include <any>
#include <memory>
#include <vector>

#include "widgets/frame_animation.h"
#include "widgets/keyboard_return.h"
#include "widgets/kit_result.h"
#include "widgets/overlay_host.h"
#include "widgets/page_transition.h"

namespace melliwax {

// A stack of full-window pages over a root page. A pushed page covers the one below it
// until it pops with a result, which goes to the callback given at the push. Every page sits
// in its own overlay host, so its sheets and dialogs stay with it.
class Navigator : public Gtk::Container {
 public:
  // `root` stays owned by the caller.
  explicit Navigator(Gtk::Widget& root, TimerFactory& timers = TimerFactory::mainLoop());
  ~Navigator() override;

  // The navigator a widget is shown in, also from inside a sheet or dialog of one of its
  // pages; throws KitError if none.
  static Navigator& of(Gtk::Widget& inside);

  void push(std::unique_ptr<Gtk::Widget> page, ResultCallback onResult = {},
            PageTransition transition = PageTransition::standard());
  // Puts `page` in place of the top page; the top page's callback gets no result.
  void replace(std::unique_ptr<Gtk::Widget> page, ResultCallback onResult = {},
               PageTransition transition = PageTransition::standard());
  // Closes the top page with a result (empty: closed without one). The root never pops;
  // returns false then.
  bool pop(std::any result = {});

  // Pages above the root.
  std::size_t depth() const { return entries_.size() - 1; }
  Gtk::Widget& topPage() const;
  bool transitioning() const { return animation_.running(); }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Entry {
    std::unique_ptr<Gtk::Widget> page;  // null for the root
    std::unique_ptr<OverlayHost> host;
    ResultCallback onResult;
    PageTransition transition;
    // The control that had the keyboard on the page below when this one came; it gets it back
    // when this one pops.
    KeyboardReturn returnFocus;
  };

  void show(std::unique_ptr<Entry> entry, std::unique_ptr<Entry> leaving);
  Cairo::RefPtr<Cairo::ImageSurface> pictureOf(Gtk::Widget& host);
  void detach(Entry& entry);
  void finishTransition();
  // Keyboard focus follows the page on top, so its keys (Escape, Space) reach it: back to
  // `returnFocus` when that is still on it, else to its first control.
  void focusTopPage(const KeyboardReturn& returnFocus = KeyboardReturn());
  // The control with the keyboard on the top page, or null.
  Gtk::Widget* focusOnTopPage();

  TimerFactory& timers_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Gtk::Widget*> children_;

  FrameAnimation animation_{*this};
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  PageTransition activeTransition_;
  double value_ = 1;
  Gtk::Widget* entering_ = nullptr;  // drawn as a picture until the transition ends
  std::unique_ptr<Entry> leaving_;   // kept visible under the entering page, then deleted
};

}  // namespace melliwax
