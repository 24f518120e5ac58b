/*
 * Builds the card once and refills it from `update`, which turns drops, goal and streak into an
 * icon, texts, a bar and an optional streak row. `reached_` and `progress_` keep the last result.
 * The bar gets its colour from code, so `paintBar` runs at the end of the bar's update and again
 * on a theme change, reading `reached_` both times.
 */
#include "widgets/daily_goal_card.h"

#include <algorithm>
#include <string>

#include "l10n/app_localizations.h"
#include "theme/theme_state.h"

namespace melliwax {

DailyGoalCard::DailyGoalCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("card");
  get_style_context()->add_class("daily-goal-card");

  statusIcon_.get_style_context()->add_class("daily-goal-icon");
  header_.pack_start(statusIcon_, false, false);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("label-large");
  title_.get_style_context()->add_class("daily-goal-title");
  header_.pack_start(title_, true, true);
  count_.get_style_context()->add_class("label-large");
  count_.get_style_context()->add_class("daily-goal-count");
  header_.pack_end(count_, false, false);
  pack_start(header_, false, false);

  bar_.get_style_context()->add_class("daily-goal-bar");
  pack_start(bar_, false, false);

  flame_.get_style_context()->add_class("daily-goal-flame");
  streakRow_.pack_start(flame_, false, false);
  streakText_.set_xalign(0);
  streakText_.get_style_context()->add_class("body-small");
  streakText_.get_style_context()->add_class("daily-goal-streak");
  streakRow_.pack_start(streakText_, true, true);
  pack_start(streakRow_, false, false);

  show_all_children();
  // Set only after `show_all_children`, which would otherwise skip the row and leave its icon and
  // text hidden. From here on a `show_all` from outside passes the row by, so the choice made in
  // `update` stands.
  streakRow_.set_no_show_all(true);
  connections_ += signalThemeChanged().connect(sigc::mem_fun(*this, &DailyGoalCard::paintBar));
}

DailyGoalCard::~DailyGoalCard() = default;

std::uint32_t DailyGoalCard::reachedColor(bool dark) { return dark ? 0xFF7BD389 : 0xFF2E9D4E; }

std::uint32_t DailyGoalCard::pendingColor(bool dark) { return dark ? 0xFFF5C518 : 0xFFE9B400; }

void DailyGoalCard::update(std::int64_t drops, int goal, std::int64_t streak) {
  reached_ = drops >= goal;
  // Kept within 0 to 1 for the bar: 4 drops of 10 give 0.4, 15 of 10 give 1.0. A goal of zero or
  // less gives 0 and avoids the division.
  progress_ = goal > 0 ? std::clamp(static_cast<double>(drops) / goal, 0.0, 1.0) : 0.0;

  statusIcon_.setIcon(reached_ ? AppIcons::checkCircle : AppIcons::hive);
  auto style = get_style_context();
  if (reached_) {
    style->add_class("reached");
  } else {
    style->remove_class("reached");
  }
  title_.set_text(reached_ ? tr("Daily goal reached", "今日目标达成") : tr("Today's harvest", "今日采蜜"));
  count_.set_text(std::to_string(drops) + " / " + std::to_string(goal) + tr(" drops", " 滴"));

  bar_.setValue(progress_);
  paintBar();

  streakRow_.set_visible(streak > 0);
  if (streak > 0) {
    const std::string days = std::to_string(streak);
    streakText_.set_text(AppLocalizations::isChinese() ? "连续 " + days + " 天" : days + "-day streak");
    streakRow_.show_all();
  }
}

void DailyGoalCard::paintBar() { bar_.setColor(reached_ ? reachedColor(isDark()) : pendingColor(isDark())); }

}  // namespace melliwax
