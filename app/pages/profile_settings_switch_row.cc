#include "pages/profile_settings_switch_row.h"

#include "utils/unawaited.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {
// The padding of the profile's button rows, so switch rows line up with them.
constexpr int kPadding = 12;
}  // namespace

ProfileSettingsSwitchRow::ProfileSettingsSwitchRow(Spec spec) : spec_(std::move(spec)) {
  set_visible_window(false);
  get_style_context()->add_class("profile-row");
  get_style_context()->add_class("profile-switch-row");
  circle_.show(GardenIcon{"", spec_.icon}, spec_.iconColor, withOpacity(spec_.iconColor, 0.14));
  row_.pack_start(circle_, false, false);

  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("body-medium");
  title_.get_style_context()->add_class("profile-row-title");
  titleLine_.pack_start(title_, false, false);
  if (spec_.afterTitle != nullptr) {
    spec_.afterTitle->set_valign(Gtk::ALIGN_CENTER);
    titleLine_.pack_start(*spec_.afterTitle, false, false);
  }
  texts_.pack_start(titleLine_, false, false);
  if (!spec_.subtitle.empty()) {
    subtitle_.set_text(spec_.subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("body-small");
    subtitle_.get_style_context()->add_class("profile-muted");
    texts_.pack_start(subtitle_, false, false);
  }
  texts_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(texts_, true, true);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_end(switch_, false, false);
  // An event box draws no CSS box, so the row's padding is the inner box's margin.
  row_.property_margin() = kPadding;
  add(row_);
  setTitle(spec_.title);

  switch_.property_active().signal_changed().connect([this] {
    if (updating_) return;
    const bool on = switch_.get_active();
    value_ = on;
    if (spec_.change) unawaited([&] { spec_.change(on); });
  });
  // A click beside the switch flips it too, as anywhere on a settings row.
  signal_button_release_event().connect([this](GdkEventButton* event) {
    if (event->button != 1) return false;
    switch_.set_active(!switch_.get_active());
    return true;
  });
  if (spec_.changeSignal) connections_ += spec_.changeSignal([this] { load(); });
  show_all_children();
  load();
}

void ProfileSettingsSwitchRow::setTitle(const std::string& title) {
  title_.set_text(title);
  setAccessibleName(switch_, title);
}

void ProfileSettingsSwitchRow::load() {
  if (!spec_.loadValue) return;
  const int ticket = ++loads_;
  std::weak_ptr<bool> alive = alive_;
  unawaited([&] {
    spec_.loadValue([this, alive, ticket](bool on) {
      // A load that a newer one overtook, or one that ends after the row has gone, changes nothing.
      if (alive.expired() || ticket != loads_) return;
      value_ = on;
      show(on);
    });
  });
}

void ProfileSettingsSwitchRow::show(bool on) {
  updating_ = true;
  switch_.set_active(on);
  updating_ = false;
}

}  // namespace melliwax
