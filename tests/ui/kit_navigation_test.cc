// Navigator, sheets, dialogs and short messages on real widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>

#include "fake_clock.h"
#include "ui_events.h"
#include "widgets/choice_chips.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_sheet.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::FakeClock;
using testing::Pointer;
using testing::runUntil;

// The shape of the application root: a host for messages around a navigator of pages.
struct Root {
  // Members are built in declaration order: home exists before the navigator takes it as its root
  // page, and the navigator before the host wraps it. The window comes last, so it is destroyed
  // first, while its content is still whole. Navigator and host share one timer source, which lets
  // a test pass a FakeClock and move both by hand.
  explicit Root(TimerFactory& timers = TimerFactory::mainLoop())
      : navigator(home, timers), host(navigator, timers) {
    testing::showInWindow(window, host);
  }
  Gtk::Label home{"home"};
  Navigator navigator;
  OverlayHost host;
  Gtk::Window window;
};

// Records what a result callback delivers. The flag is needed beside the value because an empty
// value has two meanings: with `called` false no answer has come yet, with `called` true the page
// or modal answered with nothing.
template <typename T>
struct Answer {
  bool called = false;
  std::optional<T> value;
  // The callback keeps a pointer to this Answer, so the Answer must stay where it is, neither
  // moved nor destroyed, for as long as the callback can still run.
  ResultCallback receiver() {
    return resultOf<T>([this](std::optional<T> result) {
      called = true;
      value = std::move(result);
    });
  }
};

// Accepts the button whose label is `label`.
auto labelled(std::string label) {
  // The text is moved into the predicate, which therefore owns it and may outlive this call. The
  // whole label must match: "Delete" does not accept "Delete all".
  return [label = std::move(label)](Gtk::Button& button) { return button.get_label() == label; };
}

TEST(NavigatorTest, PagesReturnTheirResultWhenTheyPop) {
  Root root;
  Answer<std::string> first;
  Answer<std::string> second;
  auto page = std::make_unique<Gtk::Label>("first");
  // Taken before the move, because the unique_ptr is null afterwards. The widget keeps its
  // address, so the reference holds until the page is popped.
  Gtk::Label& firstPage = *page;
  root.navigator.push(std::move(page), first.receiver(), PageTransition::none());
  root.navigator.push(std::make_unique<Gtk::Label>("second"), second.receiver(), PageTransition::none());
  EXPECT_EQ(root.navigator.depth(), 2u);
  EXPECT_FALSE(firstPage.get_mapped()) << "a covered page is not shown";

  // The answer goes to the receiver of the top page alone, and before pop() returns: the checks
  // below run no main loop in between. The page underneath still waits for its own answer.
  EXPECT_TRUE(root.navigator.pop(std::string("done")));
  EXPECT_TRUE(second.called);
  EXPECT_EQ(second.value, "done");
  EXPECT_FALSE(first.called);
  EXPECT_TRUE(runUntil([&] { return firstPage.get_mapped(); }));

  // A result of another type, or none, reaches the receiver as no answer.
  EXPECT_TRUE(root.navigator.pop(42));
  EXPECT_TRUE(first.called);
  EXPECT_EQ(first.value, std::nullopt);
  // Both pushed pages are gone by now. The root page is not counted in depth(), so there is
  // nothing left to pop and the call reports false.
  EXPECT_FALSE(root.navigator.pop()) << "the root never pops";
}

TEST(NavigatorTest, ReplaceTakesTheTopPlaceAndAnswersTheOldPageWithNothing) {
  Root root;
  Answer<int> focus;
  Answer<int> pause;
  root.navigator.push(std::make_unique<Gtk::Label>("focus"), focus.receiver(), PageTransition::rise());
  // A rising page takes time to come in. Waiting for the end makes the replacement start from a
  // page at rest.
  ASSERT_TRUE(runUntil([&] { return !root.navigator.transitioning(); }));
  auto next = std::make_unique<Gtk::Label>("break");
  Gtk::Label& breakPage = *next;
  // One page leaves and one enters, so the depth stays 1. The old page's receiver is answered
  // inside this call, and the new page brings its own: the 7 popped below goes to `pause`, not to
  // `focus`.
  root.navigator.replace(std::move(next), pause.receiver(), PageTransition::rise());
  EXPECT_TRUE(focus.called);
  EXPECT_EQ(focus.value, std::nullopt);
  EXPECT_EQ(root.navigator.depth(), 1u);
  EXPECT_EQ(&root.navigator.topPage(), &breakPage);
  ASSERT_TRUE(runUntil([&] { return !root.navigator.transitioning() && breakPage.get_mapped(); }));

  root.navigator.pop(7);
  EXPECT_EQ(pause.value, 7);
  EXPECT_TRUE(runUntil([&] { return !root.navigator.transitioning() && root.home.get_mapped(); }));
}

// Uses a root page with two buttons, since a label could not hold the keyboard. The second button
// is the one focused: a navigator that merely picked the first control on return would land on
// `first` and fail here.
TEST(NavigatorTest, ThePageBelowGetsTheKeyboardBackOnTheControlThatHadIt) {
  Gtk::Box home(Gtk::ORIENTATION_VERTICAL);
  Gtk::Button first("first");
  Gtk::Button start("start");
  home.add(first);
  home.add(start);
  Navigator navigator(home);
  Gtk::Window window;
  testing::showInWindow(window, navigator);
  testing::activateWindow(window);

  start.grab_focus();
  navigator.push(std::make_unique<Gtk::Button>("focus page"), {}, PageTransition::none());
  EXPECT_NE(window.get_focus(), &start) << "the new page takes the keyboard";
  // While this runs, the keyboard is inside the page being replaced. The control remembered for
  // the page below must survive the exchange and not be overwritten by one from the outgoing page.
  navigator.replace(std::make_unique<Gtk::Button>("break page"), {}, PageTransition::none());
  navigator.pop();
  EXPECT_EQ(window.get_focus(), &start) << "through a replacement, back where it was";

  // A control that has gone from the page in the meantime leaves the first one to take it.
  auto gone = std::make_unique<Gtk::Button>("gone");
  home.add(*gone);
  gone->show();
  gone->grab_focus();
  navigator.push(std::make_unique<Gtk::Button>("page"), {}, PageTransition::none());
  // The button is not managed by its container, so the unique_ptr still owns it. Resetting
  // destroys it and takes it out of the box while its page is covered, so the pop must not follow
  // a pointer remembered from the push.
  gone.reset();
  navigator.pop();
  EXPECT_EQ(window.get_focus(), &first);
}

TEST(NavigatorTest, PagesFindTheirNavigatorFromInsideASheet) {
  Root root;
  auto content = std::make_unique<Gtk::Button>("in sheet");
  Gtk::Button& inside = *content;
  showModalSheet(root.home, std::move(content), {});
  // Both lookups start at a widget within the sheet, yet must arrive at the navigator and the
  // outermost host of the window that the sheet was opened from.
  EXPECT_EQ(&Navigator::of(inside), &root.navigator);
  EXPECT_EQ(&OverlayHost::root(inside), &root.host);
}

TEST(ModalTest, ASheetReturnsItsResultAndNothingWhenDismissed) {
  Root root;
  Answer<int> chosen;
  auto content = std::make_unique<Gtk::Button>("pick");
  Gtk::Button& button = *content;
  // Any widget inside a modal can close it: closeModal() is handed the button itself and finds the
  // layer from there. The 3 travels to the receiver of the sheet.
  button.signal_clicked().connect([&] { closeModal(button, 3); });
  showModalSheet(root.home, std::move(content), chosen.receiver());
  ASSERT_TRUE(runUntil([&] { return button.get_mapped(); }));
  button.clicked();
  EXPECT_EQ(chosen.value, 3);

  // The actions take both the content and the host because they start in different places: the
  // scrim click is aimed at a point of the host, the key and the drag at the sheet's content.
  struct Dismissal {
    const char* how;
    std::function<void(Gtk::Widget& sheetContent, OverlayHost& host)> act;
  };
  const Dismissal dismissals[] = {
      {"click on the scrim", [](Gtk::Widget&, OverlayHost& host) { Pointer().click(host, 20, 20); }},
      {"Escape", [](Gtk::Widget& content, OverlayHost&) { testing::sendKey(content, GDK_KEY_Escape); }},
      {"drag down",
       [](Gtk::Widget& content, OverlayHost&) {
         // The same x at both ends makes the drag purely vertical. Dividing by 2.0 keeps the half
         // pixel: a width of 375 gives 187.5.
         const int width = content.get_allocated_width();
         Pointer().drag(content, width / 2.0, 4, width / 2.0, 600, 12);
       }},
  };
  for (const Dismissal& dismissal : dismissals) {
    SCOPED_TRACE(dismissal.how);
    Answer<int> answer;
    auto label = std::make_unique<Gtk::Label>("a sheet with some text in it");
    Gtk::Label& text = *label;
    OverlayHost& pageHost = OverlayHost::of(root.home);
    showModalSheet(root.home, std::move(label), answer.receiver());
    // The mapped check stands first so that topModal() is followed only once the sheet is there.
    // Full progress means that it has stopped moving, so the coordinates used next hit what they
    // aim at.
    ASSERT_TRUE(runUntil([&] { return text.get_mapped() && pageHost.topModal()->progress() >= 1.0; }));
    dismissal.act(text, root.host);
    EXPECT_TRUE(answer.called);
    EXPECT_EQ(answer.value, std::nullopt);
    // The answer is given at once, but the layer leaves later. Without this wait, topModal() in
    // the next round could still be the layer that is closing.
    EXPECT_TRUE(runUntil([&] { return pageHost.modalCount() == 0; }));
  }
}

TEST(ModalTest, ASheetIsAsTallAsItsContentAtTheSheetsWidth) {
  // Chips wrap: at their narrowest they stand one above the other, at the sheet's width they
  // share a line. The sheet must take the height of the line, not of the stack.
  Root root;
  auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  Gtk::Box& column = *content;
  Gtk::Label title("Sound");
  // Title and chips stay owned by this function while the sheet owns the column. Declared after
  // `root`, they are destroyed before it and so leave the column while it still exists.
  ChoiceChips chips({{"Rain"}, {"Forest"}, {"Ocean"}, {"Wind"}});
  column.pack_start(title, Gtk::PACK_SHRINK);
  column.pack_start(chips, Gtk::PACK_SHRINK);
  column.show_all();
  OverlayHost& pageHost = OverlayHost::of(root.home);
  showModalSheet(root.home, std::move(content), {});
  ASSERT_TRUE(runUntil([&] { return chips.get_mapped() && pageHost.topModal()->progress() >= 1.0; }));
  testing::pump();

  int x = 0;
  int firstChipY = 0;
  int lastChipY = 0;
  // Window coordinates make the chips comparable with each other and with the window's height. The
  // call also demands an x, which is not used.
  chips.chip(0).translate_coordinates(root.window, 0, 0, x, firstChipY);
  chips.chip(3).translate_coordinates(root.window, 0, 0, x, lastChipY);
  EXPECT_EQ(firstChipY, lastChipY) << "one line of chips";
  const int lastChipBottom = lastChipY + chips.chip(3).get_allocated_height();
  // A sheet measured for the stack would keep three spare rows under the single line. With rows of
  // 32 pixels that is 96 pixels of extra gap, well over the limit of 48.
  EXPECT_LE(root.window.get_allocated_height() - lastChipBottom, 48)
      << "the sheet ends just below its content (padding only)";
}

TEST(ModalTest, DialogsAnswerByTheirButtonsAndABarrierThatHoldsIgnoresOutsideClicks) {
  Root root;
  OverlayHost& pageHost = OverlayHost::of(root.home);
  Answer<bool> confirm;
  AlertDialogSpec spec;
  spec.title = "Delete Flower?";
  spec.message = "Delete \"Read\"? This cannot be undone.";
  spec.actions = {{"Cancel", false, DialogActionStyle::text},
                  {"Delete", true, DialogActionStyle::destructive}};
  spec.barrierDismissible = false;
  showAlertDialog(root.home, std::move(spec), confirm.receiver());
  ASSERT_TRUE(runUntil([&] { return pageHost.modalCount() == 1 && pageHost.topModal()->progress() >= 1.0; }));

  // The point lies near the corner of the host, outside the dialog, so it meets the barrier.
  Pointer().click(root.host, 5, 5);
  EXPECT_FALSE(confirm.called) << "a click outside leaves this dialog open";

  auto* deleteButton = testing::findDescendant<Gtk::Button>(*pageHost.topModal(), labelled("Delete"));
  ASSERT_NE(deleteButton, nullptr);
  Pointer().click(*deleteButton, 4, 4);
  EXPECT_EQ(confirm.value, true);

  Answer<bool> dismissed;
  // `barrierDismissible` is left alone here, so the second half of the test covers its default,
  // which lets an outside click dismiss the dialog.
  AlertDialogSpec plain;
  plain.title = "Sign out?";
  plain.actions = {{"Cancel", false}};
  showAlertDialog(root.home, std::move(plain), dismissed.receiver());
  // The first dialog may still be on its way out, so counting modals could be satisfied by the
  // wrong one. The top layer must exist, be open and have finished coming in.
  ASSERT_TRUE(runUntil([&] {
    return pageHost.topModal() && !pageHost.topModal()->isClosed() && pageHost.topModal()->progress() >= 1.0;
  }));
  Pointer().click(root.host, 5, 5);
  EXPECT_TRUE(dismissed.called);
  EXPECT_EQ(dismissed.value, std::nullopt);
}

TEST(ModalTest, TabGoesRoundTheOpenDialogAndNeverReachesThePageBelow) {
  Root root;
  auto page = std::make_unique<Gtk::Button>("Under the dialog");
  Gtk::Button& under = *page;
  // The page below needs a focusable control of its own. Over the plain label there would be
  // nothing for Tab to escape to, and the test could not fail.
  root.navigator.push(std::move(page), {}, PageTransition::none());
  AlertDialogSpec spec;
  spec.title = "Discard changes?";
  spec.actions = {{"Keep", false}, {"Discard", true, DialogActionStyle::destructive}};
  showAlertDialog(under, std::move(spec), {});
  OverlayHost& pageHost = OverlayHost::of(under);
  ASSERT_TRUE(runUntil([&] { return pageHost.modalCount() == 1 && pageHost.topModal()->progress() >= 1.0; }));
  ModalLayer& dialog = *pageHost.topModal();

  testing::activateWindow(root.window);
  const std::vector<Gtk::Widget*> cycle = testing::tabCycle(root.window);
  EXPECT_EQ(cycle.size(), 2u) << "both buttons, then round again";
  for (Gtk::Widget* widget : cycle) EXPECT_TRUE(widget->is_ancestor(dialog));
  EXPECT_EQ(testing::missedByTab(cycle, dialog), "");
  // Three presses on two buttons pass the wrap-around wherever they start: from "Keep" they go to
  // "Discard", "Keep" and "Discard". GTK receives Shift+Tab as ISO_Left_Tab, not as Tab with a
  // modifier.
  for (int press = 0; press < 3; ++press) {
    Gtk::Widget* before = root.window.get_focus();
    testing::sendKey(root.window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_NE(root.window.get_focus(), before);
    EXPECT_TRUE(testing::focusWithin(root.window, dialog)) << "Shift+Tab goes round the other way";
  }
}

TEST(SnackbarTest, AMessageLeavesAfterItsDurationAndAPersistentOneStays) {
  // Declared before `root`, so the clock outlives the navigator and the host that were given it as
  // their timer source.
  FakeClock clock;
  Root root(clock);
  SnackbarSpec spec;
  spec.text = "Profile updated";
  spec.duration = std::chrono::milliseconds(4000);
  showSnackbar(root.home, spec);
  ASSERT_NE(root.host.currentSnackbar(), nullptr);
  EXPECT_EQ(root.host.currentSnackbar()->text(), "Profile updated");
  // 3999 ms leaves the message up, and one more reaches the 4000 of the duration exactly. The
  // removal happens inside advance(), with no main loop run needed.
  clock.advance(std::chrono::milliseconds(3999));
  EXPECT_NE(root.host.currentSnackbar(), nullptr);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(root.host.currentSnackbar(), nullptr);

  bool undone = false;
  SnackbarSpec sticky;
  sticky.text = "Sync failed";
  sticky.persistent = true;
  sticky.action = SnackbarAction{"Retry", [&] { undone = true; }};
  showSnackbar(root.home, sticky);
  clock.advance(std::chrono::hours(1));
  ASSERT_NE(root.host.currentSnackbar(), nullptr);
  EXPECT_EQ(root.host.currentSnackbar()->text(), "Sync failed");
  // Tells a message without a timer from one with a very long timer, which would also have
  // survived the hour. It shows as well that the first message left no timer behind.
  EXPECT_EQ(clock.pendingTimers(), 0u) << "a persistent message holds no timer";

  // The action runs and takes the message away.
  const Snackbar* shown = root.host.currentSnackbar();
  auto* retry = testing::findDescendant<Gtk::Button>(const_cast<Snackbar&>(*shown), labelled("Retry"));
  ASSERT_NE(retry, nullptr);
  // The revealer moves its child while it opens, and get_child_revealed() turns true when that has
  // ended. A click sent earlier could miss the button.
  ASSERT_TRUE(runUntil([&] { return retry->get_mapped() && shown->get_child_revealed(); }));
  Pointer().click(*retry, 3, 3);
  EXPECT_TRUE(undone);
  EXPECT_EQ(root.host.currentSnackbar(), nullptr);
}

}  // namespace
}  // namespace melliwax
