#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "services/focus_session_engine.h"
#include "widgets/choice_chips.h"
#include "widgets/switch_row.h"

namespace melliwax {

// One alert or noise the user can pick: the stored value is the English name.
struct SoundOption {
  const char* value;
  char32_t icon;
  const char* english;
  const char* chinese;
};

const std::vector<SoundOption>& alertSoundOptions();
const std::vector<SoundOption>& whiteNoiseOptions();

// How the sheet lets a picked sound be heard once.
struct SoundPreview {
  std::function<void(const std::string&)> alert;
  std::function<void(const std::string&)> noise;

  // On the shared SoundService; errors of the player surface as uncaught errors.
  static SoundPreview shared();
};

// The sound settings of a running focus interval, in a bottom sheet: the alert at the end and
// the white noise during it, each switched on or off and, while on, chosen among its options.
// Every change is reported at once with all four values.
class FocusSoundSettingsSheet : public Gtk::Box {
 public:
  using Changed = std::function<void(const FocusSoundSettings&)>;

  FocusSoundSettingsSheet(FocusSoundSettings settings, Changed onChanged,
                          SoundPreview preview = SoundPreview::shared());

  const FocusSoundSettings& settings() const { return settings_; }
  SwitchRow& alertSwitch() { return alertSwitch_; }
  ChoiceChips& alertChips() { return alertChips_; }
  SwitchRow& noiseSwitch() { return noiseSwitch_; }
  ChoiceChips& noiseChips() { return noiseChips_; }

 private:
  void refresh();
  void emit();

  FocusSoundSettings settings_;
  Changed onChanged_;
  SoundPreview preview_;

  Gtk::Label title_;
  SwitchRow alertSwitch_;
  ChoiceChips alertChips_;
  SwitchRow noiseSwitch_;
  ChoiceChips noiseChips_;
};

}  // namespace melliwax
