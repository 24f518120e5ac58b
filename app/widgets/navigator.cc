/*
 * Keeps a stack of pages, each inside its own overlay host, and moves between them with animated
 * transitions. At rest just the top host is child-visible; the hosts below stay attached but
 * hidden. During a transition the moving page is represented by a picture painted over the real
 * children, with a value that runs from 0 to 1 on entering and back towards 0 on popping. Push,
 * replace and pop first bring a running transition to its end state, so they start from a settled
 * stack. Result callbacks run last, since they may navigate again.
 */
#include "widgets/navigator.h"

#include <glibmm/main.h>

#include <algorithm>

#include "widgets/animations_enabled.h"
#include "widgets/kit_error.h"
#include "widgets/widget_snapshot.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {
// Stands in for a missing curve and also serves as the plain clock of a pop.
double linear(double t) { return t; }
}  // namespace

Navigator::Navigator(Gtk::Widget& root, TimerFactory& timers) : timers_(timers) {
  set_has_window(false);
  get_style_context()->add_class("kit-navigator");
  auto entry = std::make_unique<Entry>();
  // The root entry has no page pointer, which is why topPage() falls back to the host's child.
  entry->host = std::make_unique<OverlayHost>(root, timers_);
  entry->host->get_style_context()->add_class("kit-page");
  add(*entry->host);
  entry->host->show();
  entries_.push_back(std::move(entry));
}

Navigator::~Navigator() {
  // Stops the callbacks first, then takes the hosts out of the container before their entries are
  // destroyed.
  animation_.stop();
  if (leaving_) detach(*leaving_);
  for (auto& entry : entries_) detach(*entry);
}

Navigator& Navigator::of(Gtk::Widget& inside) {
  if (auto* navigator = findAncestor<Navigator>(inside)) return *navigator;
  throw KitError("no navigator above this widget");
}

Gtk::Widget& Navigator::topPage() const {
  const Entry& top = *entries_.back();
  return top.page ? *top.page : *top.host->get_child();
}

void Navigator::push(std::unique_ptr<Gtk::Widget> page, ResultCallback onResult, PageTransition transition) {
  auto entry = std::make_unique<Entry>();
  entry->page = std::move(page);
  entry->host = std::make_unique<OverlayHost>(*entry->page, timers_);
  entry->onResult = std::move(onResult);
  entry->transition = transition;
  // Taken while the old page is still on top; pop() hands it back to focusTopPage().
  entry->returnFocus = KeyboardReturn(focusOnTopPage());
  show(std::move(entry), nullptr);
}

void Navigator::replace(std::unique_ptr<Gtk::Widget> page, ResultCallback onResult,
                        PageTransition transition) {
  if (depth() == 0) throw KitError("the root page cannot be replaced");
  finishTransition();
  std::unique_ptr<Entry> old = std::move(entries_.back());
  entries_.pop_back();
  auto entry = std::make_unique<Entry>();
  entry->page = std::move(page);
  entry->host = std::make_unique<OverlayHost>(*entry->page, timers_);
  entry->onResult = std::move(onResult);
  entry->transition = transition;
  // The new page inherits the return focus, because the page underneath is still the one to go
  // back to.
  entry->returnFocus = std::move(old->returnFocus);
  auto receiver = std::move(old->onResult);
  show(std::move(entry), std::move(old));
  // The replaced page's receiver gets an empty value, meaning no answer.
  if (receiver) receiver(std::any());
}

void Navigator::show(std::unique_ptr<Entry> entry, std::unique_ptr<Entry> leaving) {
  // Has to precede the assignment to leaving_ below, so that an earlier leaving page is detached
  // and released properly.
  finishTransition();
  OverlayHost& host = *entry->host;
  host.get_style_context()->add_class("kit-page");
  add(host);
  host.show_all();
  const PageTransition transition = entry->transition;
  entries_.push_back(std::move(entry));
  leaving_ = std::move(leaving);
  if (transition.animated() && get_mapped() && animationsEnabled(*this)) {
    // The host must already be added and shown here, as the picture is taken from the live widget.
    // It is then hidden so that the picture alone represents it, over the previous page.
    picture_ = pictureOf(host);
    host.set_child_visible(false);
    entering_ = &host;
    activeTransition_ = transition;
    value_ = 0;
    animation_.start(
        transition.forwardDuration, transition.forward ? transition.forward : linear,
        [this](double value) {
          value_ = value;
          queue_draw();
        },
        [this] {
          finishTransition();
          focusTopPage();
        });
  } else {
    finishTransition();
    focusTopPage();
  }
}

void Navigator::focusTopPage(const KeyboardReturn& returnFocus) {
  if (!returnFocus.restore()) entries_.back()->host->child_focus(Gtk::DIR_TAB_FORWARD);
}

Gtk::Widget* Navigator::focusOnTopPage() {
  Gtk::Widget* focus = keyboardFocus(*this);
  // Focus outside the top page counts as none, so it is not remembered for that page.
  return focus != nullptr && focus->is_ancestor(*entries_.back()->host) ? focus : nullptr;
}

bool Navigator::pop(std::any result) {
  if (depth() == 0) return false;
  finishTransition();
  std::unique_ptr<Entry> entry = std::move(entries_.back());
  entries_.pop_back();
  // The page below was hidden while covered and must be visible behind the departing picture.
  entries_.back()->host->set_child_visible(true);
  const PageTransition transition = entry->transition;
  if (transition.animated() && get_mapped() && entry->host->get_mapped() && animationsEnabled(*this)) {
    // Taken before detach(), while the host is still attached and laid out.
    picture_ = pictureOf(*entry->host);
    activeTransition_ = transition;
    value_ = 1;
    auto back = transition.back ? transition.back : linear;
    animation_.start(
        transition.backDuration, linear,
        [this, back](double elapsed) {
          // The curve is read backwards: a quarter of the way through, it is evaluated at 0.75.
          value_ = back(1.0 - elapsed);
          queue_draw();
        },
        [this] { finishTransition(); });
  }
  detach(*entry);
  auto receiver = std::move(entry->onResult);
  // Moved out before the entry itself is given to the idle handler.
  const KeyboardReturn returnFocus = std::move(entry->returnFocus);
  // Deleted once idle: the page may be popping from inside one of its own handlers.
  Glib::signal_idle().connect_once([doomed = std::shared_ptr<Entry>(std::move(entry))] {});
  if (!animation_.running()) finishTransition();
  // Unlike a push, focus moves at once, because the page underneath is already the real one.
  focusTopPage(returnFocus);
  if (receiver) receiver(std::move(result));
  return true;
}

Cairo::RefPtr<Cairo::ImageSurface> Navigator::pictureOf(Gtk::Widget& host) {
  host.set_child_visible(true);
  const Gtk::Allocation area = get_allocation();
  int minimum = 0;
  int natural = 0;
  // A newly added host has no size yet. GTK expects a widget to be measured before it is
  // allocated, so the results go unused.
  host.get_preferred_width(minimum, natural);
  host.get_preferred_height_for_width(area.get_width(), minimum, natural);
  Gtk::Allocation allocation = area;
  host.size_allocate(allocation);
  return snapshotWidget(host, get_scale_factor());
}

void Navigator::detach(Entry& entry) {
  // Does nothing when the host has already been removed, so repeated calls are harmless.
  if (entry.host && entry.host->get_parent() == this) remove(*entry.host);
}

// Brings the stack to rest, whether or not an animation was running: the entering host replaces
// its picture, and a replaced page is detached and freed once idle.
void Navigator::finishTransition() {
  animation_.stop();
  picture_.clear();
  value_ = 1;
  if (entering_ != nullptr) {
    entering_->set_child_visible(true);
    entering_ = nullptr;
  }
  if (leaving_) {
    detach(*leaving_);
    Glib::signal_idle().connect_once([doomed = std::shared_ptr<Entry>(std::move(leaving_))] {});
  }
  // Written as i + 1 to avoid subtracting from an unsigned size; with three entries it hides 0 and
  // 1.
  for (std::size_t i = 0; i + 1 < entries_.size(); ++i) entries_[i]->host->set_child_visible(false);
  entries_.back()->host->set_child_visible(true);
  queue_draw();
}

void Navigator::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // Iterates over a copy because the callback may remove a child, which edits children_.
  const std::vector<Gtk::Widget*> children = children_;
  for (Gtk::Widget* child : children) callback(child->gobj(), data);
}

void Navigator::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
}

void Navigator::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Read before unparenting, since a hidden child leaves the layout unchanged.
  const bool wasVisible = child->get_visible();
  children_.erase(it);
  child->unparent();
  if (wasVisible) queue_resize();
}

GType Navigator::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// Takes the largest request among the pages, covered ones included: get_visible() is separate from
// the child-visible flag. Pages asking for 300 and 420 give 420 whichever is on top.
void Navigator::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int childMinimum = 0;
    int childNatural = 0;
    child->get_preferred_width(childMinimum, childNatural);
    minimum = std::max(minimum, childMinimum);
    natural = std::max(natural, childNatural);
  }
}

void Navigator::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int childMinimum = 0;
    int childNatural = 0;
    child->get_preferred_height(childMinimum, childNatural);
    minimum = std::max(minimum, childMinimum);
    natural = std::max(natural, childNatural);
  }
}

void Navigator::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // Covered pages are allocated the full area too, so they are laid out when a pop uncovers them.
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int minimum = 0;
    int natural = 0;
    child->get_preferred_width(minimum, natural);
    child->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
    Gtk::Allocation childAllocation = allocation;
    child->size_allocate(childAllocation);
  }
}

bool Navigator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The children are drawn first so that the picture lands on top of them.
  Gtk::Container::on_draw(cr);
  if (picture_ && gtk_cairo_should_draw_window(cr->cobj(), get_window()->gobj())) {
    paintTransitionFrame(cr, picture_, activeTransition_, value_, get_allocated_width(),
                         get_allocated_height());
  }
  return false;
}

}  // namespace melliwax
