#include "pages/profile_choice_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include <any>
#include <memory>
#include <utility>
#include <vector>

#include "l10n/app_localizations.h"
#include "services/daily_settings_store.h"
#include "widgets/app_icons.h"
#include "widgets/choice_chips.h"
#include "widgets/modal_dialog.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

template <typename T>
struct RadioChoice {
  std::string label;
  T value;
};

// One radio button per choice, of one group. They are drawn as buttons with a radio mark of
// their own: GTK gives drawn radios of a group a single Tab stop and chooses with the arrow keys,
// which would close the dialog while the user is only moving through it. As buttons each choice
// is a Tab stop and only Space, Enter or a click chooses.
template <typename T>
void showRadioDialog(Gtk::Widget& context, const std::string& title, std::vector<RadioChoice<T>> choices,
                     const T& current, std::function<void(T)> chosen) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->get_style_context()->add_class("profile-choice-list");
  Gtk::RadioButton::Group group;
  for (auto& choice : choices) {
    auto* radio = Gtk::manage(new Gtk::RadioButton(group));
    radio->set_mode(false);
    radio->get_style_context()->add_class("profile-choice");
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
    auto* mark = makeIcon(AppIcons::radioButtonUnchecked, 22, "profile-choice-mark");
    face->pack_start(*mark, false, false);
    auto* label = Gtk::manage(new Gtk::Label(choice.label));
    label->set_xalign(0);
    label->get_style_context()->add_class("body-medium");
    face->pack_start(*label, true, true);
    radio->add(*face);
    setAccessibleName(*radio, choice.label);
    radio->signal_toggled().connect([radio, mark] {
      mark->setIcon(radio->get_active() ? AppIcons::radioButtonChecked : AppIcons::radioButtonUnchecked);
    });
    // Before the click handler: making a radio active counts as a click.
    radio->set_active(choice.value == current);
    // The radio that a choice deactivates is clicked too, by GTK; only the active one answers.
    radio->signal_clicked().connect([radio, value = std::move(choice.value)] {
      if (radio->get_active()) closeModal(*radio, value);
    });
    column->pack_start(*radio, false, false);
  }
  showAlertDialog(context, AlertDialogSpec{.title = title, .body = std::move(column)},
                  [chosen = std::move(chosen)](std::any result) {
                    if (const T* value = std::any_cast<T>(&result)) chosen(*value);
                  });
}

}  // namespace

void showThemeModeDialog(Gtk::Widget& context, ThemeMode current, std::function<void(ThemeMode)> chosen) {
  showRadioDialog<ThemeMode>(context, tr("Theme Mode", "主题模式"),
                             {{tr("Light", "浅色"), ThemeMode::light},
                              {tr("Dark", "深色"), ThemeMode::dark},
                              {tr("System", "自动"), ThemeMode::system}},
                             current, std::move(chosen));
}

void showLanguageDialog(Gtk::Widget& context, LocaleStore::Choice current,
                        std::function<void(LocaleStore::Choice)> chosen) {
  showRadioDialog<LocaleStore::Choice>(context, tr("Language", "语言"),
                                       {{tr("System", "自动"), std::nullopt},
                                        {"中文", AppLanguage::chinese},
                                        {"English", AppLanguage::english}},
                                       current, std::move(chosen));
}

void showDailyGoalDialog(Gtk::Widget& context, int current, std::function<void(int)> chosen) {
  std::vector<ChipEntry> entries;
  for (int goal = DailySettingsStore::kMinGoal; goal <= DailySettingsStore::kMaxGoal; ++goal) {
    entries.push_back({dropsText(goal)});
  }
  auto chips = std::make_unique<ChoiceChips>(entries);
  chips->get_style_context()->add_class("profile-goal-chips");
  // Three even rows of four: a flow box free to choose would be measured for more rows than it
  // shows, and the dialog would keep the room of the missing row.
  chips->set_homogeneous(true);
  chips->set_min_children_per_line(4);
  chips->set_max_children_per_line(4);
  chips->select(current - DailySettingsStore::kMinGoal);
  ChoiceChips& shown = *chips;
  shown.signalChosen().connect(
      [&shown](int index) { closeModal(shown, index + DailySettingsStore::kMinGoal); });
  showAlertDialog(context, AlertDialogSpec{.title = tr("Daily goal", "每日目标"), .body = std::move(chips)},
                  [chosen = std::move(chosen)](std::any result) {
                    if (const int* goal = std::any_cast<int>(&result)) chosen(*goal);
                  });
}

std::string dropsText(int drops) { return std::to_string(drops) + tr(" drops", " 滴"); }

}  // namespace melliwax
