/*
 * Stacks modal layers over one content widget, with a snackbar area above them. modals_ owns the
 * presented layers, the last one on top, until removeModal moves them to closing_, which an idle
 * callback empties. showSnackbar sends a replaced message the same way. A timer or the message's
 * done signal leads to hideSnackbar, and the widget leaves the area once its closing has run.
 */
#include "widgets/overlay_host.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <algorithm>

#include "widgets/kit_error.h"
#include "widgets/modal_layer.h"
#include "widgets/widget_tree.h"

namespace melliwax {

OverlayHost::OverlayHost(Gtk::Widget& content, TimerFactory& timers) : timers_(timers) {
  get_style_context()->add_class("kit-host");
  add(content);
  snackbarArea_.set_halign(Gtk::ALIGN_CENTER);
  snackbarArea_.set_valign(Gtk::ALIGN_END);
  snackbarArea_.get_style_context()->add_class("kit-snackbar-area");
  add_overlay(snackbarArea_);
  // Keeps a show_all on an ancestor from revealing the empty area; showSnackbar shows it.
  snackbarArea_.set_no_show_all(true);
}

OverlayHost::~OverlayHost() {
  snackbarTimer_.reset();
  // Qualified because Gtk::Bin's own remove(), used below for the content, hides the overload that
  // takes a widget.
  for (auto& layer : modals_) Gtk::Container::remove(*layer);
  if (snackbar_ && snackbar_->get_parent() != nullptr) snackbarArea_.remove(*snackbar_);
  // The content belongs to the caller: hand it back instead of destroying it with the host.
  remove();
}

OverlayHost& OverlayHost::of(Gtk::Widget& inside) {
  if (auto* host = findAncestor<OverlayHost>(inside)) return *host;
  throw KitError("no overlay host above this widget");
}

OverlayHost& OverlayHost::root(Gtk::Widget& inside) {
  if (auto* host = findOutermost<OverlayHost>(inside)) return *host;
  throw KitError("no overlay host above this widget");
}

void OverlayHost::presentModal(std::unique_ptr<ModalLayer> layer) {
  ModalLayer& added = *layer;
  modals_.push_back(std::move(layer));
  add_overlay(added);
  raiseSnackbarArea();
  added.show();
  added.opened();
}

void OverlayHost::removeModal(ModalLayer& layer) {
  auto it =
      std::find_if(modals_.begin(), modals_.end(), [&](const auto& held) { return held.get() == &layer; });
  if (it == modals_.end()) return;
  // Ownership moves before the layer is taken off, so `layer` stays valid even when the call comes
  // from one of its own handlers.
  closing_.push_back(std::move(*it));
  modals_.erase(it);
  Gtk::Container::remove(layer);
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &OverlayHost::reap));
}

bool OverlayHost::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Overlay::on_key_press_event(event)) return true;
  // Escape closes the top sheet or dialog even when focus sits outside it.
  if (event->keyval == GDK_KEY_Escape && !modals_.empty() && !modals_.back()->isClosed()) {
    modals_.back()->dismiss();
    return true;
  }
  return false;
}

void OverlayHost::reap() { closing_.clear(); }

// Position -1 means last, and the last overlay is drawn on top, so a message stays visible over a
// layer just added.
void OverlayHost::raiseSnackbarArea() { reorder_overlay(snackbarArea_, -1); }

void OverlayHost::showSnackbar(const SnackbarSpec& spec) {
  // Stops the old countdown, which would otherwise hide the new message early.
  snackbarTimer_.reset();
  if (snackbar_) {
    if (snackbar_->get_parent() != nullptr) snackbarArea_.remove(*snackbar_);
    closing_.push_back(std::move(snackbar_));
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &OverlayHost::reap));
  }
  snackbar_ = std::make_unique<Snackbar>(spec);
  current_ = snackbar_.get();
  snackbar_->signalDone().connect(sigc::mem_fun(*this, &OverlayHost::hideSnackbar));
  snackbar_->property_child_revealed().signal_changed().connect([this, shown = snackbar_.get()] {
    // The property also changes when the opening ends, and a replaced message may still report, so
    // the area is emptied only after the current message has closed.
    if (shown == snackbar_.get() && !shown->get_child_revealed() && !shown->get_reveal_child()) {
      snackbarArea_.remove(*shown);
      snackbarArea_.hide();
    }
  });
  snackbarArea_.pack_start(*snackbar_, false, false);
  snackbarArea_.show();
  snackbar_->show();
  snackbar_->set_reveal_child(true);
  if (!spec.persistent) snackbarTimer_ = timers_.oneShot(spec.duration, [this] { hideSnackbar(); });
}

void OverlayHost::hideSnackbar() {
  snackbarTimer_.reset();
  if (current_ == nullptr) return;
  // Cleared before the closing ends, so a second call returns early while snackbar_ still owns the
  // widget.
  current_ = nullptr;
  snackbar_->set_reveal_child(false);
  if (!snackbar_->get_mapped()) {
    snackbarArea_.remove(*snackbar_);
    snackbarArea_.hide();
  }
}

void showSnackbar(Gtk::Widget& context, const SnackbarSpec& spec) {
  OverlayHost::root(context).showSnackbar(spec);
}

}  // namespace melliwax
