/*
 * Runs the life of a modal layer: a scrim as the overlay's main child, with a surface above it
 * that the subclass positions. Once the host has called opened(), an animation feeds setProgress,
 * which fades the scrim, informs the subclass and requests a new layout so that place() runs
 * again. Closing plays the progress back to zero and then asks the host to remove the layer. The
 * result does not wait for that: the callback runs while the exit animation is still ahead.
 */
#include "widgets/modal_layer.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "widgets/overlay_host.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {
constexpr std::chrono::milliseconds kEnterDuration{260};
constexpr std::chrono::milliseconds kExitDuration{200};
}  // namespace

ModalLayer::ModalLayer(ResultCallback onResult, bool barrierDismissible)
    : onResult_(std::move(onResult)), barrierDismissible_(barrierDismissible) {
  get_style_context()->add_class("kit-modal");
  scrim_.get_style_context()->add_class("kit-scrim");
  scrim_.set_hexpand(true);
  scrim_.set_vexpand(true);
  scrim_.set_opacity(0);
  scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
    if (barrierDismissible_) dismiss();
    // Consumes the click even when it dismisses nothing, so it does not travel further.
    return true;
  });
  add(scrim_);
  surface_.set_visible_window(false);
  add_overlay(surface_);
  // Connected ahead of the overlay's default handler so that place() decides the surface's
  // position. Returning false leaves other children to the default.
  signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& where) {
        if (child != &surface_) return false;
        where = place(get_allocated_width(), get_allocated_height());
        return true;
      },
      false);
  show_all_children();
}

void ModalLayer::setSurfaceContent(Gtk::Widget& content) {
  surface_.add(content);
  content.show();
}

ModalLayer::~ModalLayer() = default;

// A layer that is fading out still holds its widgets, so closed layers are skipped and the search
// goes on from their logical parent.
ModalLayer* ModalLayer::enclosing(Gtk::Widget& inside) {
  for (auto* layer = findAncestor<ModalLayer>(inside); layer != nullptr;) {
    if (!layer->closed_) return layer;
    Gtk::Widget* parent = logicalParent(*layer);
    layer = parent ? findAncestor<ModalLayer>(*parent) : nullptr;
  }
  return nullptr;
}

void ModalLayer::opened() {
  // Must come before the focus moves into the layer, or there would be nothing to return to.
  previousFocus_ = KeyboardReturn(keyboardFocus(*this));
  if (!child_focus(Gtk::DIR_TAB_FORWARD)) {
    // Nothing inside takes focus: hold it on the surface so keys still reach the layer.
    surface_.set_can_focus(true);
    surface_.grab_focus();
  }
  animation_.start(kEnterDuration, easeOutCubic, [this](double value) { setProgress(value); });
}

void ModalLayer::close(std::any result) {
  if (closed_) return;
  // Set before anything else, so a second click or Escape during the exit cannot deliver another
  // result.
  closed_ = true;
  scrim_.set_sensitive(false);
  surface_.set_sensitive(false);
  previousFocus_.restore();
  // Starts from the current progress: a layer closed at 0.6 is at 0.3 when the eased value is 0.5,
  // without first jumping to 1.
  const double from = progress_;
  auto* host = findAncestor<OverlayHost>(*this);
  animation_.start(
      kExitDuration, easeInCubic, [this, from](double value) { setProgress(from * (1.0 - value)); },
      [this, host] {
        if (host != nullptr) host->removeModal(*this);
      });
  // Last: the receiver may close the page that holds this layer.
  auto receiver = std::move(onResult_);
  // Works on a local copy of the callback and touches no member afterwards, so the layer may be
  // gone when it returns.
  if (receiver) receiver(std::move(result));
}

void ModalLayer::setProgress(double progress) {
  progress_ = progress;
  scrim_.set_opacity(progress);
  onProgress(progress);
  queue_resize();
}

int ModalLayer::naturalWidth(int availableWidth) {
  int minimum = 0;
  int natural = 0;
  surface_.get_preferred_width(minimum, natural);
  // The lower bound is reduced too, since clamp needs it not to exceed the upper one: minimum 300
  // with 252 available gives 252.
  return std::clamp(natural, std::min(minimum, availableWidth), availableWidth);
}

int ModalLayer::naturalHeight(int width) {
  int minimum = 0;
  int natural = 0;
  surface_.get_preferred_height_for_width(width, minimum, natural);
  return natural;
}

bool ModalLayer::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Overlay::on_key_press_event(event)) return true;
  // Once closed, Escape is not consumed and can reach the widgets above.
  if (event->keyval == GDK_KEY_Escape && !closed_) {
    dismiss();
    return true;
  }
  return false;
}

bool ModalLayer::on_focus(Gtk::DirectionType direction) {
  if (Gtk::Overlay::on_focus(direction)) return true;
  // Wrap around instead of letting focus leave for the page underneath: forget the way down to
  // the focused control, as the window does at the end of its chain, and start from the first.
  Gtk::Widget* focus = keyboardFocus(*this);
  if (focus != nullptr && focus->is_ancestor(*this)) {
    for (Gtk::Widget* widget = focus->get_parent(); widget != nullptr; widget = widget->get_parent()) {
      gtk_container_set_focus_child(GTK_CONTAINER(widget->gobj()), nullptr);
      if (widget == this) break;
    }
  }
  Gtk::Overlay::on_focus(direction);
  // Reports the move as handled even if nothing took focus; false would let the window carry on
  // outside the layer.
  return true;
}

void closeModal(Gtk::Widget& inside, std::any result) {
  if (auto* layer = ModalLayer::enclosing(inside)) layer->close(std::move(result));
}

}  // namespace melliwax
