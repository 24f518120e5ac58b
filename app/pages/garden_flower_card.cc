/*
 * Shows one flower as a row of GTK widgets and forwards clicks to the callbacks it was given. The
 * constructor builds and wires the widgets once; after that show() derives their texts, classes
 * and visibility from flower_ and the time passed in. setFlower() swaps the flower and runs show()
 * again, so the same widgets are reused. A click does not change flower_: the card looks different
 * only after its owner calls setFlower().
 */
#include "pages/garden_flower_card.h"

#include <glibmm/markup.h>

#include <cmath>

#include "l10n/app_localizations.h"
#include "pages/garden_detail_stylesheet.h"
#include "widgets/reorderable_list.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Both the requested size and the drawn diameter. The check mark's offsets in on_draw() are plain
// pixels chosen for this size and do not scale with it.
constexpr int kCheckSize = 24;

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  auto style = widget.get_style_context();
  if (on) {
    style->add_class(name);
  } else {
    style->remove_class(name);
  }
}

// For buttons that hold only an icon: the name is the tooltip for the pointer and the label for a
// screen reader.
void nameButton(Gtk::Button& button, const std::string& name) {
  button.set_tooltip_text(name);
  setAccessibleName(button, name);
}

}  // namespace

GardenFlowerCheck::GardenFlowerCheck() {
  set_size_request(kCheckSize, kCheckSize);
  get_style_context()->add_class("garden-flower-check");
}

void GardenFlowerCheck::setCompleted(bool completed) {
  completed_ = completed;
  setClass(*this, "completed", completed);
  // The class changes only the colour; ring or filled circle is chosen from completed_ while
  // drawing, so a redraw is requested explicitly.
  queue_draw();
}

bool GardenFlowerCheck::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
  const double cx = get_allocated_width() / 2.0;
  const double cy = get_allocated_height() / 2.0;
  const double radius = kCheckSize / 2.0;
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
  if (!completed_) {
    cr->set_line_width(1.5);
    // A stroke is centred on its path, so the radius is reduced by half the line width: 11.25 plus
    // 0.75 puts the outer edge at 12, level with the filled circle.
    cr->arc(cx, cy, radius - 0.75, 0, 2 * M_PI);
    cr->stroke();
    return true;
  }
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->fill();
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(2.2);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  // In a 24 pixel square with its centre at (12, 12), the mark runs from (6.5, 12.5) down to
  // (10.5, 16.5) and up to (18, 8).
  cr->move_to(cx - 5.5, cy + 0.5);
  cr->line_to(cx - 1.5, cy + 4.5);
  cr->line_to(cx + 6, cy - 4);
  cr->stroke();
  return true;
}

GardenFlowerCard::GardenFlowerCard(Flower flower, GardenFlowerCardActions actions, bool withDragHandle,
                                   TimePoint now)
    : flower_(std::move(flower)), actions_(std::move(actions)) {
  installGardenDetailStylesheet();
  // Without a visible window the event box paints no background of its own, so the look of the
  // card comes from frame_ alone.
  set_visible_window(false);
  frame_.get_style_context()->add_class("garden-flower-card");

  // The button and the check inside it share this class, so both take its colour; the padding rule
  // names button and applies to the outer one only.
  checkButton_.get_style_context()->add_class("garden-flower-check");
  checkButton_.set_relief(Gtk::RELIEF_NONE);
  checkButton_.set_valign(Gtk::ALIGN_CENTER);
  checkButton_.add(check_);
  checkButton_.signal_clicked().connect([this] {
    // Reports the wanted state and leaves flower_ as it is. An empty callback makes the click do
    // nothing.
    if (actions_.onToggle) actions_.onToggle(flower_, !flower_.isCompleted);
  });
  frame_.pack_start(checkButton_, false, false);

  body_.get_style_context()->add_class("garden-flower-body");
  body_.set_relief(Gtk::RELIEF_NONE);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_single_line_mode(true);
  title_.get_style_context()->add_class("garden-flower-title");
  bodyRow_.pack_start(title_, false, false);
  today_.get_style_context()->add_class("garden-flower-today");
  today_.set_valign(Gtk::ALIGN_CENTER);
  bodyRow_.pack_start(today_, false, false);
  hexagon_.get_style_context()->add_class("garden-flower-hexagon");
  bodyRow_.pack_end(hexagon_, false, false);
  blooms_.set_ellipsize(Pango::ELLIPSIZE_END);
  blooms_.set_single_line_mode(true);
  blooms_.get_style_context()->add_class("garden-flower-blooms");
  // Packed from the end after the hexagon, but show() displays just one of the two, so either one
  // sits at the right edge.
  bodyRow_.pack_end(blooms_, false, false);
  body_.add(bodyRow_);
  body_.signal_clicked().connect([this] {
    if (actions_.onTap) actions_.onTap();
  });
  // The press highlight covers the whole card, not only the body.
  body_.signal_state_flags_changed().connect([this](Gtk::StateFlags) {
    setClass(frame_, "pressed", (body_.get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0);
  });
  frame_.pack_start(body_, true, true);

  playButton_.get_style_context()->add_class("garden-flower-play");
  playButton_.set_relief(Gtk::RELIEF_NONE);
  playButton_.set_valign(Gtk::ALIGN_CENTER);
  playButton_.add(*makeIcon(AppIcons::playCircle, 28));
  playButton_.signal_clicked().connect([this] {
    if (actions_.onStartFocus) actions_.onStartFocus();
  });
  frame_.pack_start(playButton_, false, false);

  if (withDragHandle) {
    // show() gives the handle its name with the flower's title, and skips that step when
    // dragHandle_ is null.
    dragHandle_ = &makeDragHandle("");
    frame_.pack_start(*dragHandle_, false, false);
  }

  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    setClass(frame_, "hover", true);
    return false;
  });
  signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
    // Moving onto one of the card's own buttons is still on the card.
    if (event->detail != GDK_NOTIFY_INFERIOR) setClass(frame_, "hover", false);
    return false;
  });

  add(frame_);
  show_all();
  // Shown by state only, also when a container around the card shows all it holds.
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(&today_), static_cast<Gtk::Widget*>(&blooms_),
                            static_cast<Gtk::Widget*>(&hexagon_)})
    part->set_no_show_all(true);
  // Has to follow show_all(), which has just made the pill, the blooms and the hexagon visible
  // together; this call hides those the flower does not need.
  show(now);
}

// Also the way to bring the "Today" pill up to date on a later day, because the card does not keep
// the time it was given.
void GardenFlowerCard::setFlower(Flower flower, TimePoint now) {
  flower_ = std::move(flower);
  show(now);
}

std::string GardenFlowerCard::blooms(std::int64_t completedPomodoros) {
  std::string text;
  // Zero or a negative count never enters the loop and gives an empty text. There is no upper
  // limit here; the label cuts a long row with an ellipsis.
  for (std::int64_t i = 0; i < completedPomodoros; ++i) text += "🌼";
  return text;
}

// This overload hides Gtk::Widget::show() for callers that hold a GardenFlowerCard. Texts are
// looked up on each call, so a change of language reaches the card with the next one.
void GardenFlowerCard::show(TimePoint now) {
  const bool completed = flower_.isCompleted;
  setClass(frame_, "completed", completed);
  check_.setCompleted(completed);

  // The title goes into markup, where a raw "&" or "<" would be read as syntax and spoil the
  // label.
  const std::string escaped = Glib::Markup::escape_text(flower_.title);
  title_.set_markup(completed ? "<s>" + escaped + "</s>" : escaped);
  today_.set_text(tr("Today", "今天"));
  today_.set_visible(flower_.isScheduledToday(now));

  blooms_.set_text(blooms(flower_.completedPomodoros));
  blooms_.set_visible(flower_.completedPomodoros > 0);
  // The exact opposite of the condition above, so blooms and hexagon are never shown together and
  // never both missing.
  hexagon_.set_visible(flower_.completedPomodoros <= 0);

  // Names the action a click performs, not the present state: a completed flower offers "Mark as
  // not done".
  nameButton(checkButton_, completed ? tr("Mark as not done", "标记为未完成") + ": " + flower_.title
                                     : tr("Mark as done", "标记为完成") + ": " + flower_.title);
  // The label may be cut short, so the tooltip carries the whole title.
  body_.set_tooltip_text(flower_.title);
  setAccessibleName(body_, flower_.title);
  // The blooms are pictures; a screen reader reads the progress they show.
  body_.get_accessible()->set_description(std::to_string(flower_.completedPomodoros) + "/" +
                                          std::to_string(flower_.estimatedPomodoros) +
                                          tr(" pomodoros", " 个番茄"));
  nameButton(playButton_, tr("Start focus", "开始专注") + ": " + flower_.title);
  if (dragHandle_ != nullptr) {
    const std::string name = tr("Reorder", "调整顺序") + ": " + flower_.title;
    dragHandle_->set_tooltip_text(name);
    setAccessibleName(*dragHandle_, name);
  }
}

}  // namespace melliwax
