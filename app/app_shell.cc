/*
 * Puts together the main screen from four page slots that are filled on demand: the selected page
 * at construction, the others from the main loop after the first draw. Construction, taps, user
 * changes and the step after the first draw share buildPage, which names a page after its
 * destination and the current user. drawn_ decides whether buildPages fills one slot or all four.
 * Work put off through later() checks a shared flag that the destructor clears, because the shell
 * can go away while an idle callback still waits.
 */
#include "app_shell.h"

#include <glibmm/main.h>

#include "pages/app_version_footer.h"
#include "pages/focus_session_page.h"
#include "pages/garden_page.h"
#include "pages/profile_page.h"
#include "pages/storage_page.h"
#include "pages/timer_page.h"
#include "services/app_version_service.h"
#include "services/daily_reminder.h"
#include "services/focus_session_launch.h"

namespace melliwax {

namespace {

std::unique_ptr<Gtk::Widget> buildSharedPage(int index) {
  switch (index) {
    case 0:
      return std::make_unique<TimerPage>();
    case 1:
      return std::make_unique<GardenPage>();
    case 2:
      return std::make_unique<StoragePage>();
    // Index 3 lands here, and so would an index outside 0..3.
    default:
      return std::make_unique<ProfilePage>();
  }
}

}  // namespace

AppShell::Services AppShell::Services::shared() {
  // The values follow the declaration order of the struct's members, since aggregate
  // initialisation matches them by position.
  return {UserStore::instance(), AnalyticsService::instance(),
          [](AppLanguage) { melliwax::syncDailyReminder(); }, &buildSharedPage,
          [](Gtk::Widget& shell, const ActiveFocusSession& session) {
            FocusPageOpener opener(shell);
            resumeFocusSession(opener, session);
          }};
}

AppShell::AppShell(std::optional<ActiveFocusSession> resumable, int selectedIndex)
    : AppShell(std::move(resumable), Services::shared(), selectedIndex) {}

AppShell::AppShell(std::optional<ActiveFocusSession> resumable, Services services, int selectedIndex)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      resumable_(std::move(resumable)),
      services_(std::move(services)),
      selectedIndex_(selectedIndex) {
  get_style_context()->add_class("app-shell");
  pack_start(layout_, Gtk::PACK_EXPAND_WIDGET);
  buildPages();
  layout_.footer().pack_start(*Gtk::make_managed<AppVersionFooter>(AppVersionService::instance().status()));
  connections_ += layout_.signalItemTapped().connect([this](int index) { onItemTapped(index); });

  lifecycle_ = std::make_unique<WindowLifecycle>(*this, [this](bool resumed) {
    if (!resumed) services_.analytics.flush();
  });
  // A user change replaces the pages, so the rebuild waits for the main loop instead of running
  // inside the signal's emission.
  connections_ += services_.users.userIdChanges().signalChanged().connect(
      [this](const std::string&) { later([this] { onUserChanged(); }); });
  connections_ += AppLocalizations::signalChanged().connect([this] { onLanguageContextChanged(); });
  // Called once by hand: lastLanguage_ is still empty, so this records the language and syncs the
  // reminder without relabelling the sidebar.
  onLanguageContextChanged();
  afterFirstFrame();
  show_all_children();
}

AppShell::~AppShell() { *alive_ = false; }

// The idle callback holds its own reference to the flag, so the flag can still be read after the
// shell is destroyed. Actions may therefore capture this.
void AppShell::later(std::function<void()> action) {
  const auto alive = alive_;
  Glib::signal_idle().connect_once([alive, action = std::move(action)] {
    if (*alive) action();
  });
}

// Empty slots are passed on as null. With selectedIndex_ 2 before the first draw the array is
// null, null, page, null; after the draw a user change builds four new pages.
void AppShell::buildPages() {
  std::array<std::unique_ptr<Gtk::Widget>, 4> pages;
  for (int index = 0; index < 4; ++index) {
    if (drawn_ || index == selectedIndex_) pages[index] = buildPage(index);
  }
  layout_.setPages(std::move(pages));
  layout_.setSelectedIndex(selectedIndex_);
}

std::unique_ptr<Gtk::Widget> AppShell::buildPage(int index) {
  auto page = services_.buildPage(index);
  page->set_name(shellDestinations()[index].keyPrefix + services_.users.userId());
  return page;
}

void AppShell::buildMissingPages() {
  for (int index = 0; index < 4; ++index) {
    if (!layout_.page(index)) layout_.setPage(index, buildPage(index));
  }
}

void AppShell::onItemTapped(int index) {
  selectedIndex_ = index;
  // A tap can come before the idle build. The page made here fills its slot, and buildMissingPages
  // then skips it.
  if (!layout_.page(index)) layout_.setPage(index, buildPage(index));
  layout_.setSelectedIndex(index);
}

void AppShell::onUserChanged() { buildPages(); }

void AppShell::onLanguageContextChanged() {
  const AppLanguage language = AppLocalizations::active();
  // The signal may arrive with the language unchanged; returning here avoids syncing the reminder
  // again.
  if (lastLanguage_ == language) return;
  const bool first = !lastLanguage_;
  lastLanguage_ = language;
  services_.syncDailyReminder(language);
  // The pages keep their state and relabel themselves; only the sidebar is the shell's.
  if (!first) layout_.relabel();
}

// The handler must disconnect itself, but its connection exists only once connect() has returned,
// hence the shared holder filled in afterwards. The final true runs the handler after the default
// drawing.
void AppShell::afterFirstFrame() {
  auto firstFrame = std::make_shared<sigc::connection>();
  *firstFrame = signal_draw().connect(
      [this, firstFrame](const Cairo::RefPtr<Cairo::Context>&) {
        firstFrame->disconnect();
        drawn_ = true;
        // The interrupted interval first: its page is drawn before the other pages are built.
        if (resumable_) {
          later([this] {
            // get_toplevel() returns the topmost ancestor even when that is no window, so the
            // second test skips the resume when the shell is no longer inside one.
            if (get_toplevel() != nullptr && get_toplevel()->get_is_toplevel()) {
              services_.resumeFocus(*this, *resumable_);
            }
          });
        }
        // Queued second at the same idle priority, so it runs after the resume callback.
        later([this] { buildMissingPages(); });
        return false;
      },
      true);
  connections_ += *firstFrame;
}

}  // namespace melliwax
