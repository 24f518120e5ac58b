/*
 * Builds one list row for a garden: a painted colour strip, a flat button holding the icon, name
 * and metrics, and a drag handle outside that button. The constructor creates the widgets from the
 * card's own Garden and then calls showTexts, which can be run again to translate the labels,
 * tooltip and accessible texts in place. Colours and the badge are settled at construction, so a
 * changed garden needs a new card.
 */
#include "pages/garden_card.h"

#include <gdkmm/general.h>
#include <gtkmm/drawingarea.h>

#include <cmath>

#include "l10n/app_localizations.h"
#include "theme/css_color.h"
#include "utils/duration_format.h"
#include "widgets/reorderable_list.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr int kStripWidth = 8;
constexpr double kCardRadius = 18;

// The accent strip at the card's start edge, rounded with the card's corners there.
class AccentStrip : public Gtk::DrawingArea {
 public:
  explicit AccentStrip(std::uint32_t argb) : argb_(argb) {
    set_size_request(kStripWidth, -1);
    // Leaves one pixel free at the top, bottom and start; on_draw takes one off the card radius to
    // follow the same inset.
    set_margin_top(1);
    set_margin_bottom(1);
    set_margin_start(1);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    // Capped at half the height so that the upper and lower arcs don't overlap: a height of 60
    // gives 17, a height of 20 gives 10.
    const double r = std::min(kCardRadius - 1, height / 2);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    cr->rectangle(0, 0, width, height);
    cr->clip();
    // A rounded card shape reaching past the strip on the inner side; only the strip shows.
    const double left = rtl ? -2 * r : 0;
    // With width 8 and r 17, left to right, the shape runs from 0 to 42. Its right corners begin
    // at 25, outside the clip, so the strip's inner edge stays straight. Right to left it runs
    // from -34 to 8 and the left corners are the ones cut off.
    const double right = rtl ? width : width + 2 * r;
    cr->begin_new_sub_path();
    // Angles grow clockwise because y points down. The four arcs go from the top left corner round
    // to the bottom left, and cairo joins them with straight lines.
    cr->arc(left + r, r, r, M_PI, 1.5 * M_PI);
    cr->arc(right - r, r, r, 1.5 * M_PI, 2 * M_PI);
    cr->arc(right - r, height - r, r, 0, 0.5 * M_PI);
    cr->arc(left + r, height - r, r, 0.5 * M_PI, M_PI);
    cr->close_path();
    Gdk::Cairo::set_source_rgba(cr, rgbaOf(argb_));
    cr->fill();
    return true;
  }

 private:
  std::uint32_t argb_;
};

}  // namespace

// handle_ is a reference and so must be bound here; it starts with an empty text that showTexts
// fills in.
GardenCard::GardenCard(Garden garden)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), garden_(std::move(garden)), handle_(makeDragHandle("")) {
  get_style_context()->add_class("garden-card");
  pack_start(*Gtk::manage(new AccentStrip(garden_.accentColor)), false, false);

  body_.get_style_context()->add_class("garden-card-body");
  body_.set_relief(Gtk::RELIEF_NONE);
  icon_.show(garden_.icon, garden_.iconColor, garden_.iconBackground);
  content_.pack_start(icon_, false, false);

  name_.get_style_context()->add_class("body-large");
  name_.get_style_context()->add_class("garden-card-name");
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_single_line_mode(true);
  // Without expanding, the name takes just its own width, so the badge follows right behind it; a
  // long name is ellipsized.
  nameRow_.pack_start(name_, false, true);
  badge_.get_style_context()->add_class("garden-default-badge");
  badge_.set_valign(Gtk::ALIGN_CENTER);
  badge_.pack_start(*makeIcon(AppIcons::star, 14), false, false);
  badge_.pack_start(badgeText_, false, false);
  // Keeps show_all_children from showing the badge on a garden that is not the default.
  badge_.set_no_show_all(!garden_.isDefault);
  nameRow_.pack_start(badge_, false, false);
  text_.pack_start(nameRow_, false, false);

  metrics_.pack_start(metricLine(AppIcons::waterDrop, nectar_), false, false);
  metrics_.pack_start(metricLine(AppIcons::eco, flowers_), false, false);
  text_.pack_start(metrics_, false, false);
  text_.set_valign(Gtk::ALIGN_CENTER);
  content_.pack_start(text_, true, true);
  body_.add(content_);
  pack_start(body_, true, true);

  handle_.set_margin_end(10);
  pack_start(handle_, false, false);
  showTexts();
  show_all_children();
}

// The box is managed and belongs to the container the caller packs it into; the label stays a
// member of the card.
Gtk::Box& GardenCard::metricLine(char32_t icon, Gtk::Label& text) {
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  line->get_style_context()->add_class("garden-metric");
  line->pack_start(*makeIcon(icon, 16, garden_.accentColor), false, false);
  text.get_style_context()->add_class("body-small");
  text.set_ellipsize(Pango::ELLIPSIZE_END);
  line->pack_start(text, false, true);
  return *line;
}

void GardenCard::showTexts() {
  const bool chinese = AppLocalizations::isChinese();
  const std::string name = garden_.displayName(chinese);
  name_.set_text(name);
  setAccessibleName(body_, name);
  badgeText_.set_text(tr("Default", "默认"));
  // Both metric labels are set before the description, which reads them back so that the spoken
  // text matches the shown one.
  nectar_.set_text(formatDuration(AppLocalizations::active(), static_cast<int>(garden_.nectarMinutes)) + " " +
                   tr("Nectar", "花蜜"));
  flowers_.set_text(std::to_string(garden_.flowers) + " " + tr("Flowers", "花朵"));
  // A screen reader hears what the card shows under the name, and whether it is the default.
  std::string description = nectar_.get_text() + ", " + flowers_.get_text();
  if (garden_.isDefault) description += ", " + badgeText_.get_text();
  body_.get_accessible()->set_description(description);
  const std::string reorder = tr("Reorder", "调整顺序");
  handle_.set_tooltip_text(reorder);
  setAccessibleName(handle_, reorder);
}

}  // namespace melliwax
