/*
 * Implements the bottom sheet: a modal layer whose surface slides up from the lower edge and can
 * be dragged down to dismiss it. The vertical position combines the layer's progress with a
 * separate drag offset, and both take effect through a new layout that calls place(). The custom
 * scroller reports the content's height at the real sheet width, from which place() derives the
 * sheet's height. That height is stored, because the end of a drag is judged against it.
 */
#include "widgets/modal_sheet.h"

#include <algorithm>

#include "widgets/overlay_host.h"

namespace melliwax {

namespace {
constexpr int kMaxWidth = 640;
constexpr int kTopGap = 56;
// Share of the sheet's height that a drag must exceed to dismiss it.
constexpr double kDismissFraction = 0.3;
// Pixels of downward movement before the drag is taken over from the content.
constexpr double kClaimDistance = 6;
}  // namespace

Gtk::SizeRequestMode SheetScroller::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void SheetScroller::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
  const Gtk::Widget* content = get_child();
  if (content == nullptr || !content->get_visible()) return;
  int contentMinimum = 0;
  int contentNatural = 0;
  content->get_preferred_height_for_width(width, contentMinimum, contentNatural);
  // Only the natural height is replaced. The scroller's own minimum stays, so the sheet can be
  // shorter than its content and scroll.
  natural = std::max(minimum, contentNatural);
}

ModalSheet::ModalSheet(std::unique_ptr<Gtk::Widget> content, ResultCallback onResult, SheetOptions options)
    : ModalLayer(std::move(onResult), true), options_(options) {
  setSurfaceContent(column_);
  surface().get_style_context()->add_class("kit-sheet");
  column_.get_style_context()->add_class("kit-sheet-body");
  if (options_.dragHandle) {
    handle_.get_style_context()->add_class("kit-drag-handle");
    handle_.set_halign(Gtk::ALIGN_CENTER);
    handle_.set_size_request(32, 4);
    column_.pack_start(handle_, false, false);
  }
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The scroller becomes the owner of the content.
  scroller_.add(*Gtk::manage(content.release()));
  column_.pack_start(scroller_, true, true);
  column_.show_all();

  drag_ = Gtk::GestureDrag::create(surface());
  // In the bubble phase the content's own controls see the events before the sheet does.
  drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  drag_->signal_drag_update().connect(sigc::mem_fun(*this, &ModalSheet::onDragUpdate));
  drag_->signal_drag_end().connect(sigc::mem_fun(*this, &ModalSheet::onDragEnd));
}

Gdk::Rectangle ModalSheet::place(int width, int height) {
  const int sheetWidth = std::min(width, kMaxWidth);
  // The sheet always spans its full width, so its content is measured at that width (wrapping
  // content is shorter there than at its own natural width).
  const int maxHeight = options_.scrollControlled ? height - kTopGap : height * 9 / 16;
  sheetHeight_ = std::max(1, std::min(naturalHeight(sheetWidth), maxHeight));
  // For a 400px sheet in an 800px host, y is 800 at progress 0, just out of view, 600 at 0.5 and
  // 400 when open. A drag of 50px then moves it to 450.
  const int y = height - static_cast<int>(sheetHeight_ * progress()) + static_cast<int>(dragOffset_);
  return Gdk::Rectangle((width - sheetWidth) / 2, y, sheetWidth, sheetHeight_);
}

void ModalSheet::onDragUpdate(double, double dy) {
  if (isClosed()) return;
  if (!dragging_) {
    // Upward and tiny movements leave the sequence unclaimed, so clicks in the content keep
    // working.
    if (dy <= kClaimDistance) return;
    dragging_ = true;
    drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
  }
  // A return still running from an earlier drag would overwrite the new offset.
  settle_.stop();
  dragOffset_ = std::max(0.0, dy);
  queue_resize();
}

void ModalSheet::onDragEnd(double, double dy) {
  if (!dragging_) return;
  dragging_ = false;
  if (isClosed()) return;
  // Past the threshold the sheet closes from where it was let go (the offset stays).
  if (dy > sheetHeight_ * kDismissFraction) {
    dismiss();
    return;
  }
  const double from = dragOffset_;
  // Otherwise it eases back: from 80px, an eased value of 0.5 leaves 40px.
  settle_.start(std::chrono::milliseconds(180), easeOutCubic, [this, from](double value) {
    dragOffset_ = from * (1.0 - value);
    queue_resize();
  });
}

ModalSheet& showModalSheet(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> content,
                           ResultCallback onResult, SheetOptions options) {
  return OverlayHost::of(context).present(
      std::make_unique<ModalSheet>(std::move(content), std::move(onResult), options));
}

}  // namespace melliwax
