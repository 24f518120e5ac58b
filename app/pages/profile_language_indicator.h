#pragma once

#include <gtkmm/label.h>

#include <string>

#include "services/locale_store.h"
#include "utils/observable.h"

namespace melliwax {

// The language chosen in LocaleStore, named in its own language ("中文", "English"), or
// "System" while the system language is followed; it follows the store and the interface language.
class ProfileLanguageIndicator : public Gtk::Label {
 public:
  explicit ProfileLanguageIndicator(LocaleStore& locale);

  static std::string label(LocaleStore::Choice choice);

 private:
  ConnectionSet connections_;
};

}  // namespace melliwax
