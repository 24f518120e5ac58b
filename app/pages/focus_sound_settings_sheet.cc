/*
 * Edits its own copy of the sound settings through two pairs of a switch and a chip row. A user
 * action changes settings_, refresh writes settings_ back into the controls, and emit hands the
 * whole struct to the callback; picking a chip also previews the sound before the callback runs.
 * The option tables supply both the chips and the stored values, which lets a chip index serve as
 * a table index.
 */
#include "pages/focus_sound_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "services/sound_service.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"

namespace melliwax {

namespace {

// Keeps the order of the options, which the chip handlers rely on: in the alert table, index 2 is
// "Digital" for both. The text is picked in the language active at this call.
std::vector<ChipEntry> chipsOf(const std::vector<SoundOption>& options) {
  std::vector<ChipEntry> chips;
  for (const SoundOption& option : options)
    chips.push_back({tr(option.english, option.chinese), option.icon});
  return chips;
}

// The chip of a stored value; none for a value that is not one of the options.
int indexOf(const std::vector<SoundOption>& options, const std::string& value) {
  // The match is exact: among the noises "Ocean" gives 2, while "ocean" or "Bell" gives -1.
  for (std::size_t i = 0; i < options.size(); ++i)
    if (value == options[i].value) return static_cast<int>(i);
  return -1;
}

}  // namespace

const std::vector<SoundOption>& alertSoundOptions() {
  // Built on the first call and kept, so the returned reference stays valid. The first string is
  // what settings hold; changing it would leave settings with the old value without a selected
  // chip.
  static const std::vector<SoundOption> options{
      {"Bell", AppIcons::notificationsActive, "Bell", "铃声"},
      {"Chime", AppIcons::musicNote, "Chime", "风铃"},
      {"Digital", AppIcons::alarm, "Digital", "数码"},
  };
  return options;
}

const std::vector<SoundOption>& whiteNoiseOptions() {
  static const std::vector<SoundOption> options{
      {"Rain", AppIcons::waterDrop, "Rain", "雨声"},
      {"Forest", AppIcons::forest, "Forest", "森林"},
      {"Ocean", AppIcons::waves, "Ocean", "海浪"},
      {"Wind", AppIcons::air, "Wind", "风声"},
  };
  return options;
}

SoundPreview SoundPreview::shared() {
  return {[](const std::string& alert) { unawaited([&] { SoundService::instance().playAlert(alert); }); },
          [](const std::string& noise) { unawaited([&] { SoundService::instance().previewNoise(noise); }); }};
}

FocusSoundSettingsSheet::FocusSoundSettingsSheet(FocusSoundSettings settings, Changed onChanged,
                                                 SoundPreview preview)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      settings_(std::move(settings)),
      onChanged_(std::move(onChanged)),
      preview_(std::move(preview)),
      title_(tr("Sound", "声音")),
      alertSwitch_(tr("Alert sound", "提示音")),
      alertChips_(chipsOf(alertSoundOptions())),
      noiseSwitch_(tr("White noise", "白噪音")),
      noiseChips_(chipsOf(whiteNoiseOptions())) {
  get_style_context()->add_class("focus-sound-sheet");
  title_.get_style_context()->add_class("title-large");
  title_.set_halign(Gtk::ALIGN_START);
  title_.set_margin_bottom(4);
  for (Gtk::Widget* chips :
       {static_cast<Gtk::Widget*>(&alertChips_), static_cast<Gtk::Widget*>(&noiseChips_)}) {
    // refresh decides whether a chip row shows; without this the closing show_all would also
    // reveal the row of a sound that is switched off.
    chips->set_no_show_all(true);
    chips->set_margin_bottom(4);
  }
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(alertSwitch_, Gtk::PACK_SHRINK);
  pack_start(alertChips_, Gtk::PACK_SHRINK);
  pack_start(noiseSwitch_, Gtk::PACK_SHRINK);
  pack_start(noiseChips_, Gtk::PACK_SHRINK);

  alertSwitch_.signalToggled().connect([this](bool on) {
    settings_.alertEnabled = on;
    refresh();
    emit();
  });
  alertChips_.signalChosen().connect([this](int index) {
    settings_.alertSound = alertSoundOptions()[index].value;
    refresh();
    preview_.alert(settings_.alertSound);
    emit();
  });
  noiseSwitch_.signalToggled().connect([this](bool on) {
    settings_.whiteNoiseEnabled = on;
    refresh();
    emit();
  });
  noiseChips_.signalChosen().connect([this](int index) {
    settings_.whiteNoise = whiteNoiseOptions()[index].value;
    refresh();
    preview_.noise(settings_.whiteNoise);
    emit();
  });

  // Fills the controls from the given settings before they are shown, without calling emit itself.
  refresh();
  show_all();
}

void FocusSoundSettingsSheet::refresh() {
  alertSwitch_.setActive(settings_.alertEnabled);
  // The chip is selected even while its row is hidden. Switching a sound off keeps the chosen
  // value, so switching it on again brings back the same choice.
  alertChips_.select(indexOf(alertSoundOptions(), settings_.alertSound));
  alertChips_.set_visible(settings_.alertEnabled);
  noiseSwitch_.setActive(settings_.whiteNoiseEnabled);
  noiseChips_.select(indexOf(whiteNoiseOptions(), settings_.whiteNoise));
  noiseChips_.set_visible(settings_.whiteNoiseEnabled);
}

void FocusSoundSettingsSheet::emit() {
  // The callback may be empty; the sheet then just keeps the settings itself.
  if (onChanged_) onChanged_(settings_);
}

}  // namespace melliwax
