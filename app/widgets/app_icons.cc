/*
 * Draws single glyphs of the icon font, as a widget or straight onto a cairo context, and finds
 * codepoints by name. Both ways of drawing end in drawGlyph, which lays the character out with
 * Pango and centres it in a square. Changing an IconView's icon or colour only queues a redraw;
 * on_draw is where the new value takes effect.
 */
#include "widgets/app_icons.h"

#include <cmath>
#include <utility>

#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include "theme/css_color.h"

namespace melliwax {

namespace {

using A = AppIcons;

// byName matches these strings exactly, so renaming one breaks the lookup of a name kept
// elsewhere. Not every constant has a row: "play_circle" gives none.
constexpr std::pair<std::string_view, char32_t> namedIcons[]{
    {"timer_outlined", A::timerOutlined},
    {"local_florist_outlined", A::localFloristOutlined},
    {"inventory_2_outlined", A::inventory2Outlined},
    {"person_outlined", A::personOutlined},
    {"mail_outline", A::mailOutline},
    {"description_outlined", A::descriptionOutlined},
    {"menu_book_outlined", A::menuBookOutlined},
    {"manage_search", A::manageSearch},
    {"code", A::code},
    {"forum_outlined", A::forumOutlined},
    {"table_chart_outlined", A::tableChartOutlined},
    {"edit_note", A::editNote},
    {"auto_stories_outlined", A::autoStoriesOutlined},
    {"co_present_outlined", A::coPresentOutlined},
    {"translate", A::translate},
    {"edit_outlined", A::editOutlined},
    {"palette_outlined", A::paletteOutlined},
    {"piano", A::piano},
    {"fact_check_outlined", A::factCheckOutlined},
    {"restaurant_outlined", A::restaurantOutlined},
    {"self_improvement", A::selfImprovement},
    {"extension_outlined", A::extensionOutlined},
    {"yard", A::yard},
    {"timer", A::timer},
    {"play_arrow", A::playArrow},
    {"pause", A::pause},
    {"power_settings_new", A::powerSettingsNew},
    {"volume_up", A::volumeUp},
    {"volume_off", A::volumeOff},
    {"check_circle", A::checkCircle},
    {"hive", A::hive},
    {"local_fire_department", A::localFireDepartment},
    {"notifications_active", A::notificationsActive},
    {"music_note", A::musicNote},
    {"alarm", A::alarm},
    {"water_drop", A::waterDrop},
    {"forest", A::forest},
    {"waves", A::waves},
    {"air", A::air},
    {"add", A::add},
    {"star", A::star},
    {"eco", A::eco},
    {"drag_indicator", A::dragIndicator},
    {"share", A::share},
    {"dark_mode", A::darkMode},
    {"light_mode", A::lightMode},
};

// Plain Pango: callable before gtkmm is initialised (off-screen drawings, tests).
void drawGlyph(const Cairo::RefPtr<Cairo::Context>& cr, char32_t codepoint, double size,
               const Gdk::RGBA& color) {
  PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, AppIcons::fontFamily);
  // Pango counts 1024 units to a pixel here, so size 22 becomes 22528. An absolute size, unlike
  // one in points, does not depend on the font resolution.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  // The layout has made its own copy of the description, so this one can go at once.
  pango_font_description_free(font);
  // Pango wants UTF-8, which ustring makes from the codepoint.
  const Glib::ustring text(1, static_cast<gunichar>(codepoint));
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // Keeps the colour set below from leaking into what the caller draws next.
  cr->save();
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
  // The extents are in Pango units and are scaled back first. A 24 by 30 box in a size of 24
  // starts at (0, -3), so the extra height is shared between top and bottom.
  cr->move_to((size - double(logical.width) / PANGO_SCALE) / 2,
              (size - double(logical.height) / PANGO_SCALE) / 2);
  pango_cairo_show_layout(cr->cobj(), layout);
  cr->restore();
  g_object_unref(layout);
}

}  // namespace

std::optional<char32_t> AppIcons::byName(std::string_view name) {
  for (const auto& [iconName, codepoint] : namedIcons) {
    if (iconName == name) return codepoint;
  }
  return std::nullopt;
}

IconView::IconView(char32_t codepoint, double size, std::optional<std::uint32_t> argb)
    : codepoint_(codepoint), size_(size), argb_(argb) {
  // Rounded up so that a fractional size still fits: 22.5 asks for 23 pixels.
  const int side = static_cast<int>(std::ceil(size));
  set_size_request(side, side);
  get_style_context()->add_class("icon");
}

void IconView::setIcon(char32_t codepoint) {
  if (codepoint == codepoint_) return;
  codepoint_ = codepoint;
  queue_draw();
}

void IconView::setColor(std::optional<std::uint32_t> argb) {
  argb_ = argb;
  queue_draw();
}

bool IconView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The CSS colour is looked up at each draw, so a new state or style class shows at the next one.
  const Gdk::RGBA color = argb_ ? rgbaOf(*argb_) : get_style_context()->get_color(get_state_flags());
  // The container may give more room than was asked for. A 22 icon in a width of 40 moves right by
  // (40 - 22) / 2 = 9.
  cr->translate((get_allocated_width() - size_) / 2, (get_allocated_height() - size_) / 2);
  drawGlyph(cr, codepoint_, size_, color);
  return true;
}

IconView* makeIcon(char32_t codepoint, double size, const std::string& cssClass) {
  // A managed widget is deleted by its container, so the caller has to add it to one.
  auto* icon = Gtk::manage(new IconView(codepoint, size));
  if (!cssClass.empty()) icon->get_style_context()->add_class(cssClass);
  return icon;
}

IconView* makeIcon(char32_t codepoint, double size, std::uint32_t argb) {
  return Gtk::manage(new IconView(codepoint, size, argb));
}

void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, char32_t codepoint, double size, std::uint32_t argb) {
  drawGlyph(cr, codepoint, size, rgbaOf(argb));
}

}  // namespace melliwax
