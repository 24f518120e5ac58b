/*
 * Lets a new user pick 15 or 25 minutes and then writes that choice out in one go. The constructor
 * lays the widgets out once without wording, and relabel fills in the text, at the start and after
 * each change of language. Clicks on the tiles go through select, which keeps the stored number
 * and the look of both tiles together. The start button hands that number to the settings, garden
 * and analytics services in turn and ends by marking onboarding complete.
 */
#include "pages/onboarding_page.h"

#include <atkmm/object.h>

#include "l10n/app_localizations.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// The number comes first in both languages: 15 gives "15 min" or "15 分钟".
std::string minutesLabel(int minutes) { return std::to_string(minutes) + tr(" min", " 分钟"); }

}  // namespace

OnboardingPage::OnboardingPage()
    : OnboardingPage(Services{TimerSettingsStore::instance(), GardenRepository::instance(),
                              AnalyticsService::instance(), OnboardingStore::instance()}) {}

OnboardingPage::OnboardingPage(Services services) : services_(services) {
  build();
  relabel();
  connections_ += AppLocalizations::signalChanged().connect([this] { relabel(); });
}

// Tells a finish closure still running in start that the page is gone. The flag is shared, so it
// outlives the page.
OnboardingPage::~OnboardingPage() { *alive_ = false; }

void OnboardingPage::build() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  get_style_context()->add_class("onboarding-page");

  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_margin_top(20);
  column_.set_margin_bottom(20);
  column_.set_margin_start(20);
  column_.set_margin_end(20);

  picture_.set_halign(Gtk::ALIGN_CENTER);
  picture_.set_margin_bottom(24);
  column_.pack_start(picture_, Gtk::PACK_SHRINK);

  title_.get_style_context()->add_class("headline-medium");
  title_.get_style_context()->add_class("onboarding-title");
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  title_.set_line_wrap(true);
  title_.set_margin_bottom(12);
  column_.pack_start(title_, Gtk::PACK_SHRINK);

  text_.get_style_context()->add_class("body-large");
  text_.get_style_context()->add_class("muted");
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(40);
  text_.set_margin_bottom(32);
  column_.pack_start(text_, Gtk::PACK_SHRINK);

  subtitle_.get_style_context()->add_class("title-large");
  subtitle_.get_style_context()->add_class("onboarding-title");
  subtitle_.set_margin_bottom(12);
  column_.pack_start(subtitle_, Gtk::PACK_SHRINK);

  options_.set_homogeneous(true);
  for (auto* option : {&option15_, &option25_}) {
    option->get_style_context()->add_class("duration-option");
    option->set_size_request(-1, kControlHeight);
    options_.pack_start(*option, Gtk::PACK_EXPAND_WIDGET);
  }
  option15_.signal_clicked().connect([this] { select(15); });
  option25_.signal_clicked().connect([this] { select(25); });
  options_.set_margin_bottom(32);
  column_.pack_start(options_, Gtk::PACK_SHRINK);

  start_.get_style_context()->add_class("filled");
  start_.get_style_context()->add_class("onboarding-start");
  start_.set_size_request(-1, kControlHeight);
  start_.signal_clicked().connect([this] { start(); });
  column_.pack_start(start_, Gtk::PACK_SHRINK);

  add(column_);
  // Marks the default tile, 25, so that what is shown agrees with selectedMinutes_ before any
  // click.
  select(selectedMinutes_);
  show_all();
}

void OnboardingPage::relabel() {
  title_.set_text(tr("Focus is foraging", "专注就是采蜜"));
  text_.set_text(tr(
      "Every focused stretch brings one drop of honey home; breaks are for turning it into honey. Your hive "
      "remembers every day you show up.",
      "每专注一段时间，就为蜂巢采回一滴蜂蜜；休息是用来酿蜜的。你来的每一天，蜂巢都会记得。"));
  subtitle_.set_text(tr("Pick a starting length", "先选一个起步时长"));
  option15_.set_label(minutesLabel(15));
  option25_.set_label(minutesLabel(25));
  start_.set_label(tr("Start foraging", "开始采蜜"));
  setAccessibleName(picture_, tr("Bee", "蜜蜂"));
}

void OnboardingPage::select(int minutes) {
  selectedMinutes_ = minutes;
  // Both tiles are visited on each call, so the earlier choice loses its mark: select(15) adds the
  // class to option15_ and takes it off option25_.
  for (auto [button, value] : {std::pair{&option15_, 15}, std::pair{&option25_, 25}}) {
    const auto style = button->get_style_context();
    if (value == minutes) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
    button->get_accessible()->set_description(value == minutes ? tr("Selected", "已选择") : "");
  }
}

void OnboardingPage::start() {
  if (busy_) return;
  busy_ = true;
  start_.set_sensitive(false);
  // Copied out of the page because marking onboarding done can lead to its replacement, and finish
  // must be able to ask without touching a member.
  const auto alive = alive_;
  const int minutes = selectedMinutes_;
  const auto finish = [this, alive] {
    if (!*alive) return;
    busy_ = false;
    start_.set_sensitive(true);
  };
  try {
    services_.settings.saveAll({{timer_setting::kWorkMinutes, std::to_string(minutes)}});
    services_.gardens.seedStarterFlower(tr("Try it: focus ", "试试看：专注 ") + std::to_string(minutes) +
                                        tr(" min", " 分钟"));
    services_.analytics.logOnboardingComplete(minutes);
    // Last on purpose: if saving or planting throws, onboarding stays unfinished and the user can
    // press the button again.
    services_.onboarding.markCompleted();
  } catch (...) {
    // Frees the button before the error goes on to the caller.
    finish();
    throw;
  }
  finish();
}

}  // namespace melliwax
