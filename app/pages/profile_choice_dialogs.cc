#include "pages/profile_choice_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>

#include <any>
#include <memory>
#include <utility>
#include <vector>

#include "l10n/app_localizations.h"
#include "services/daily_settings_store.h"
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

// One radio button per choice. Each sits in a group of its own, so Tab stops at every choice and
// the arrow keys never choose one by moving over it; the dialog closes on the first choice anyway.
template <typename T>
void showRadioDialog(Gtk::Widget& context, const std::string& title, std::vector<RadioChoice<T>> choices,
                     const T& current, std::function<void(T)> chosen) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->get_style_context()->add_class("profile-choice-list");
  for (auto& choice : choices) {
    auto* radio = Gtk::manage(new Gtk::RadioButton(choice.label));
    radio->get_style_context()->add_class("profile-choice");
    setAccessibleName(*radio, choice.label);
    // Before the handler: making a radio active counts as a click.
    radio->set_active(choice.value == current);
    radio->signal_clicked().connect([radio, value = std::move(choice.value)] { closeModal(*radio, value); });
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
  chips->set_max_children_per_line(4);
  chips->set_min_children_per_line(3);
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
