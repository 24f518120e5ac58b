/*
 * Shows the sign-in invitation and follows it to its end. The installed hook calls
 * maybeShowFirstHarvestPrompt(), which asks whether the prompt is due, logs it, opens the dialog
 * and, on a yes, moves on to the login page. Its optional done callback runs on each of these ways
 * out: not due, declined, or login closed.
 */
#include "pages/first_harvest_prompt.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <any>
#include <memory>

#include "l10n/app_localizations.h"
#include "pages/extras_stylesheet.h"
#include "services/analytics_service.h"
#include "services/first_harvest_prompt_hook.h"
#include "services/preferences_store.h"
#include "services/stats_repository.h"
#include "services/user_store.h"
#include "utils/unawaited.h"
#include "widgets/bee_avatar.h"
#include "widgets/modal_dialog.h"
#include "widgets/navigator.h"

namespace melliwax {

namespace {

constexpr char kLoginSource[] = "first_harvest";

// Installs the stylesheet first because the title and message use its prompt classes. The children
// are managed by the box, and the caller owns the box.
std::unique_ptr<Gtk::Widget> promptBody() {
  installExtrasStylesheet();
  auto body = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* avatar = Gtk::manage(new BeeAvatar(56));
  avatar->set_halign(Gtk::ALIGN_CENTER);
  body->pack_start(*avatar, false, false);
  auto* title = Gtk::manage(new Gtk::Label(tr("Your first drop of honey", "第一滴蜂蜜到手")));
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_line_wrap(true);
  title->get_style_context()->add_class("title-large");
  title->get_style_context()->add_class("prompt-title");
  body->pack_start(*title, false, false);
  auto* message = Gtk::manage(new Gtk::Label(
      tr("Sign in to keep your honey wall and streak with your account, so you can pick up on any "
         "device.",
         "登录后，蜂蜜墙和连续天数会跟着账号走，换台设备也能接着采。")));
  message->set_justify(Gtk::JUSTIFY_CENTER);
  message->set_line_wrap(true);
  // Limits the natural width to about 40 characters; otherwise the wrapping label would ask for
  // room for the whole sentence on one line.
  message->set_max_width_chars(40);
  message->get_style_context()->add_class("body-medium");
  message->get_style_context()->add_class("prompt-message");
  body->pack_start(*message, false, false);
  return body;
}

}  // namespace

FirstHarvestPromptServices FirstHarvestPromptServices::shared(ShowLoginPage showLoginPage) {
  return {UserStore::instance(), PreferencesStore::instance(), StatsRepository::instance(),
          AnalyticsService::instance(), std::move(showLoginPage)};
}

void showFirstHarvestPromptDialog(Gtk::Widget& context, std::function<void(bool)> answer) {
  AlertDialogSpec spec;
  spec.body = promptBody();
  spec.actions = {{tr("Not now", "稍后再说"), false, DialogActionStyle::text},
                  {tr("Sign in to keep it", "登录保存蜂蜜墙"), true, DialogActionStyle::filled}};
  spec.centerActions = true;
  showAlertDialog(context, std::move(spec), [answer = std::move(answer)](std::any result) {
    // The pointer form of any_cast gives null for an empty result instead of throwing, so a
    // dismissal counts as false. The action values above must stay plain bools for this to match.
    const bool* chosen = std::any_cast<bool>(&result);
    answer(chosen != nullptr && *chosen);
  });
}

void maybeShowFirstHarvestPrompt(Gtk::Widget& screen, const FirstHarvestPromptServices& services,
                                 std::function<void()> done) {
  // When the turn is refused, nothing is shown or logged.
  if (!takeFirstHarvestPromptTurn(services.users.hasAccount(), services.preferences, services.stats)) {
    if (done) done();
    return;
  }
  services.analytics.logFirstHarvestPromptShown();
  // The dialog lives on the screen's own layer: when the screen goes, the dialog goes with it
  // and never answers, so an answer always finds the screen still shown.
  showFirstHarvestPromptDialog(
      screen, [&screen, &analytics = services.analytics, showLoginPage = services.showLoginPage,
               done = std::move(done)](bool signIn) {
        // Without a login page to open, a yes ends the same way as a no.
        if (!signIn || !showLoginPage) {
          if (done) done();
          return;
        }
        // Logged only on the path that really opens the login page.
        analytics.logLoginOpen(kLoginSource);
        showLoginPage(screen, [done] {
          if (done) done();
        });
      });
}

// The hook keeps its own copy of the services but only a reference to the navigator. The top page
// is looked up each time the hook runs, so the dialog opens over whatever is shown then.
void installFirstHarvestPrompt(Navigator& navigator, FirstHarvestPromptServices services) {
  setFirstHarvestPromptPresenter([&navigator, services = std::move(services)] {
    unawaited([&] { maybeShowFirstHarvestPrompt(navigator.topPage(), services); });
  });
}

}  // namespace melliwax
