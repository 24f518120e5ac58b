/*
 * Lists focus sessions as clickable rows. The GardenHarvestList constructor does all the work: for
 * each session it asks the two lookup functions for the names, builds a GardenHarvestCard from
 * them and connects its click to the list's own copy of the session. The lookups are not kept and
 * nothing refreshes a row later, so changed sessions or names need a new list.
 */
#include "pages/garden_harvest_list.h"

#include <glibmm/markup.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>

#include <cmath>
#include <cstdio>

#include "l10n/app_localizations.h"
#include "pages/garden_detail_stylesheet.h"
#include "utils/local_time.h"
#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr int kBadgeSize = 32;

// A filled circle in the stylesheet's colour with a white icon on it.
class HarvestBadge : public Gtk::DrawingArea {
 public:
  HarvestBadge(char32_t icon, bool interrupted) : icon_(icon) {
    set_size_request(kBadgeSize, kBadgeSize);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("garden-harvest-circle");
    // Both classes stay on the badge. The stylesheet's rule for the pair is more specific than the
    // one for the circle alone, so the error colour wins.
    if (interrupted) get_style_context()->add_class("interrupted");
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    cr->arc(cx, cy, kBadgeSize / 2.0, 0, 2 * M_PI);
    cr->fill();
    constexpr double kIcon = 18;
    // drawIcon() takes no position, so the origin is moved first: an 18 pixel icon in a 32 pixel
    // badge starts 7 pixels in from the left and the top.
    cr->translate(cx - kIcon / 2, cy - kIcon / 2);
    drawIcon(cr, icon_, kIcon, 0xFFFFFFFF);
    return true;
  }

 private:
  char32_t icon_;
};

}  // namespace

// Reads the session only while the row is built and keeps no reference to it. The stylesheet is
// installed by GardenHarvestList, not here.
GardenHarvestCard::GardenHarvestCard(const FocusSession& session, const std::string& gardenName,
                                     const std::optional<std::string>& flowerTitle, bool interrupted) {
  get_style_context()->add_class("garden-harvest-row");
  set_relief(Gtk::RELIEF_NONE);

  row_.pack_start(
      *Gtk::manage(new HarvestBadge(interrupted ? AppIcons::waterDrop : AppIcons::timer, interrupted)), false,
      false);

  // Both names are escaped because they become part of Pango markup, where "&" or "<" has a
  // meaning.
  std::string markup = "<b>" + Glib::Markup::escape_text(gardenName) + "</b>";
  if (flowerTitle)
    markup += "<span weight=\"300\">  ·  " + Glib::Markup::escape_text(*flowerTitle) + "</span>";
  title_.set_markup(markup);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_single_line_mode(true);
  title_.get_style_context()->add_class("garden-harvest-title");
  lines_.pack_start(title_, false, false);
  time_.set_text(timeLabel(session.completedAt));
  time_.set_xalign(0);
  time_.get_style_context()->add_class("garden-harvest-time");
  lines_.pack_start(time_, false, false);
  lines_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(lines_, true, true);

  // Plain text this time, so the names go in unescaped. A completed session with a flower reads as
  // garden, flower, "3/7 09:05", "25 min"; without a flower that part is left out.
  std::string name = gardenName + (flowerTitle ? ", " + *flowerTitle : "") + ", " + time_.get_text();
  // An abandoned session gets no pill, so pill_ stays null and the spoken name ends with the time.
  if (!interrupted) {
    pill_ = Gtk::manage(new Gtk::Label(std::to_string(session.durationMinutes) + tr(" min", " 分钟")));
    pill_->get_style_context()->add_class("garden-harvest-pill");
    pill_->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_end(*pill_, false, false);
    name += ", " + pill_->get_text();
  }
  add(row_);
  setAccessibleName(*this, name);
  show_all_children();
}

std::string GardenHarvestCard::timeLabel(TimePoint completedAt) {
  const LocalTime local = LocalTime::of(completedAt);
  // The longest ordinary result, "12/31 23:59", needs 12 bytes with its terminator; snprintf would
  // cut anything beyond the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d %02d:%02d", local.month, local.day, local.hour, local.minute);
  return text;
}

GardenHarvestList::GardenHarvestList(std::vector<FocusSession> sessions, GardenNameOf gardenNameOf,
                                     FlowerTitleOf flowerTitleOf, OnTap onTap, bool interrupted)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      sessions_(std::move(sessions)),
      onTap_(std::move(onTap)),
      interrupted_(interrupted) {
  installGardenDetailStylesheet();
  get_style_context()->add_class("garden-harvest-list");
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    const FocusSession& session = sessions_[i];
    // A divider goes before each row except the first, so three sessions get two dividers and a
    // single one gets none.
    if (i > 0) pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    // A missing lookup function is allowed: the row then has an empty garden name or no flower
    // title.
    auto* card = Gtk::manage(new GardenHarvestCard(session, gardenNameOf ? gardenNameOf(session) : "",
                                                   flowerTitleOf ? flowerTitleOf(session) : std::nullopt,
                                                   interrupted_));
    // The index stays right because sessions_ is not changed after construction.
    card->signal_clicked().connect([this, i] {
      if (onTap_) onTap_(sessions_[i]);
    });
    pack_start(*card, false, false);
    // Kept in the order of sessions_, so card(i) shows session i; the index passed there has to be
    // below size().
    cards_.push_back(card);
  }
  show_all_children();
}

}  // namespace melliwax
