#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "services/locale_store.h"
#include "services/theme_store.h"

namespace melliwax {

// The choice dialogs of the profile page. Each opens with the current value selected and calls
// `chosen` once a choice is made, also when it is the current one; dismissing the dialog calls
// nothing.
void showThemeModeDialog(Gtk::Widget& context, ThemeMode current, std::function<void(ThemeMode)> chosen);
void showLanguageDialog(Gtk::Widget& context, LocaleStore::Choice current,
                        std::function<void(LocaleStore::Choice)> chosen);
void showDailyGoalDialog(Gtk::Widget& context, int current, std::function<void(int)> chosen);

// A number of drops: "1 drops" (no singular form), "3 滴".
std::string dropsText(int drops);

}  // namespace melliwax
