/*
 * Draws one flower as a row with its title, a detail line, three buttons and a drag handle, and
 * turns clicks and the Delete key into the actions it was given. The tile shows the flower as it
 * was at construction and does not follow later changes; its owner builds a new tile for those.
 */
#include "pages/flower_tile.h"

#include <gdk/gdkkeysyms.h>

#include "l10n/app_localizations.h"
#include "pages/flower_title_bar.h"
#include "widgets/app_icons.h"
#include "widgets/reorderable_list.h"

namespace melliwax {

FlowerTile::FlowerTile(const Flower& flower, const std::string& gardenName, FlowerTileActions actions)
    : actions_(std::move(actions)) {
  get_style_context()->add_class("flower-tile");
  add_events(Gdk::KEY_PRESS_MASK);
  title_.set_text(flower.title);
  detail_.set_text(flowerTileDetail(flower, gardenName));
  // However long a title or garden name is, it takes the row's width and no more.
  for (Gtk::Label* label : {&title_, &detail_}) {
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
  }
  title_.get_style_context()->add_class("body-medium");
  title_.get_style_context()->add_class("flower-tile-title");
  detail_.get_style_context()->add_class("body-small");
  detail_.get_style_context()->add_class("flower-tile-detail");
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(title_, false, false);
  texts_.pack_start(detail_, false, false);
  line_.get_style_context()->add_class("flower-tile-line");
  line_.pack_start(texts_, true, true);

  // Buttons are packed as they are added, so they stand after the texts in this order, with the
  // handle last.
  addButton(focus_, AppIcons::playCircle, "flower-focus-button", tr("Focus on this flower", "专注这朵花"),
            actions_.focus);
  addButton(edit_, AppIcons::edit, "flower-edit-button", tr("Edit", "编辑"), actions_.edit);
  addButton(complete_, AppIcons::checkCircle, "flower-complete-button", tr("Complete", "完成"),
            actions_.complete);
  handle_ = &makeDragHandle(tr("Reorder", "排序"));
  line_.pack_start(*handle_, false, false);
  add(line_);
  show_all_children();
}

void FlowerTile::addButton(Gtk::Button& button, char32_t icon, const char* cssClass, const std::string& text,
                           const std::function<void()>& action) {
  button.get_style_context()->add_class("kit-icon-button");
  button.get_style_context()->add_class(cssClass);
  button.add(*makeIcon(icon, 24));
  button.set_valign(Gtk::ALIGN_CENTER);
  setIconButtonText(button, text);
  // The handler keeps its own copy of the action. Calling an empty std::function throws, so a
  // button without an action does nothing.
  button.signal_clicked().connect([action] {
    if (action) action();
  });
  line_.pack_start(button, false, false);
}

bool FlowerTile::on_key_press_event(GdkEventKey* event) {
  if (Gtk::EventBox::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Delete && event->keyval != GDK_KEY_KP_Delete) return false;
  // Without a remove action the key still counts as handled and does not travel further up.
  if (actions_.remove) actions_.remove();
  return true;
}

// The counts are printed as stored, with no limit applied: 2 done of 5 in a garden named Roses
// gives "Roses · 2/5 pomodoros".
std::string flowerTileDetail(const Flower& flower, const std::string& gardenName) {
  return gardenName + " · " + std::to_string(flower.completedPomodoros) + "/" +
         std::to_string(flower.estimatedPomodoros) + tr(" pomodoros", " 个番茄");
}

}  // namespace melliwax
