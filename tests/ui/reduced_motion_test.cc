// With the desktop's animations turned off (gtk-enable-animations) every change the kit would
// animate happens at once; with them on the same change animates, so each case shows both.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "fake_clock.h"
#include "ui_events.h"
#include "widgets/cross_fade.h"
#include "widgets/focus_session_view.h"
#include "widgets/frame_animation.h"
#include "widgets/modal_layer.h"
#include "widgets/modal_sheet.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/progress_indicators.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::runUntil;

// Runs the kit's widgets with desktop animations on and off and compares their state right after a
// change with animated(). With animations on, the change must still be under way at that moment;
// with them off, it must already be complete. That first check comes before the main loop runs
// again, and many cases then wait for the end, which both settings must reach. The setting belongs
// to the default Gtk::Settings and is shared by the whole process, so the fixture sets it before
// each test body and turns it on again afterwards.
void setAnimations(bool enabled) { Gtk::Settings::get_default()->property_gtk_enable_animations() = enabled; }

class ReducedMotionTest : public ::testing::TestWithParam<bool> {
 protected:
  ReducedMotionTest() { setAnimations(animated()); }
  ~ReducedMotionTest() override { setAnimations(true); }

  bool animated() const { return GetParam(); }

  // A member, so it outlives the widgets that the test bodies create on the stack and show in it.
  Gtk::Window window_;
};

TEST_P(ReducedMotionTest, AFrameAnimationJumpsToItsEnd) {
  Gtk::Label label("moving");
  testing::showInWindow(window_, label);
  FrameAnimation animation(label);
  std::vector<double> frames;
  bool done = false;
  animation.start(
      300ms, easeOutCubic, [&](double value) { frames.push_back(value); }, [&] { done = true; });
  if (animated()) {
    EXPECT_TRUE(animation.running());
    EXPECT_FALSE(done);
    ASSERT_TRUE(runUntil([&] { return done; }));
  } else {
    // With animations off, start() itself makes a single step call with the end value 1.0 and then
    // reports done, so callers must expect both callbacks before it returns.
    EXPECT_FALSE(animation.running());
    EXPECT_TRUE(done);
    EXPECT_EQ(frames, std::vector<double>{1.0});
  }
}

TEST_P(ReducedMotionTest, AFrameAnimationUnderWayEndsWhenAnimationsAreTurnedOff) {
  if (!animated()) GTEST_SKIP() << "starts with animations on";
  Gtk::Label label("moving");
  testing::showInWindow(window_, label);
  FrameAnimation animation(label);
  bool done = false;
  // The animation would last 10 s but the wait below is limited to 1000 ms, so reaching done in
  // time can only come from turning the setting off.
  animation.start(
      10s, easeOutCubic, [](double) {}, [&] { done = true; });
  testing::pump(50);
  ASSERT_TRUE(animation.running());
  setAnimations(false);
  EXPECT_TRUE(runUntil([&] { return done; }, 1000));
}

TEST_P(ReducedMotionTest, PagesComeAndGoAtOnce) {
  Gtk::Label home("home");
  Navigator navigator(home);
  testing::showInWindow(window_, navigator);
  auto page = std::make_unique<Gtk::Label>("focus");
  // The reference is taken before the pointer is moved into the navigator, so that the page can be
  // compared by address later.
  Gtk::Label& focus = *page;
  navigator.push(std::move(page), {}, PageTransition::rise());
  EXPECT_EQ(navigator.transitioning(), animated());
  ASSERT_TRUE(runUntil([&] { return !navigator.transitioning(); }));
  EXPECT_EQ(&navigator.topPage(), &focus);

  navigator.pop();
  EXPECT_EQ(navigator.transitioning(), animated());
  // The depth drops as soon as pop() returns, even while the leaving page is still moving.
  EXPECT_EQ(navigator.depth(), 0u);
}

TEST_P(ReducedMotionTest, SheetsOpenAndCloseAtOnce) {
  Gtk::Label page("page");
  OverlayHost host(page);
  testing::showInWindow(window_, host);
  showModalSheet(page, std::make_unique<Gtk::Label>("sheet"), {});
  ModalLayer* sheet = host.topModal();
  ASSERT_NE(sheet, nullptr);
  // Compares two truths: with animations on the progress must still be below 1.0 here, with them
  // off it must have reached it.
  EXPECT_EQ(sheet->progress() >= 1.0, !animated());
  ASSERT_TRUE(runUntil([&] { return sheet->progress() >= 1.0; }));

  sheet->dismiss();
  EXPECT_EQ(host.modalCount() == 0, !animated());
  EXPECT_TRUE(runUntil([&] { return host.modalCount() == 0; }));
}

TEST_P(ReducedMotionTest, AThemeSwitchDoesNotFade) {
  Gtk::Label content("content");
  CrossFade fade(content);
  testing::showInWindow(window_, fade);
  fade.capture(200ms);
  EXPECT_EQ(fade.fading(), animated());
  EXPECT_TRUE(runUntil([&] { return !fade.fading(); }));
}

TEST_P(ReducedMotionTest, AnEndlessSpinnerStandsStillAndFollowsTheSetting) {
  ProgressRing ring;
  testing::showInWindow(window_, ring);
  EXPECT_EQ(ring.spinning(), animated());
  // Flips the setting under a ring that is already shown. The ring has to follow at once, since
  // the main loop does not run before the next check.
  setAnimations(!animated());
  EXPECT_EQ(ring.spinning(), !animated());
  // In the "Off" run the ring has just begun to spin, so there it is the value that stops it; in
  // the "On" run it already stood still.
  ring.setValue(0.5);
  EXPECT_FALSE(ring.spinning()) << "a value to show never spins";
}

TEST_P(ReducedMotionTest, TheBeeHoldsItsWingsUp) {
  WorkingBee bee;
  testing::showInWindow(window_, bee);
  bee.setFlapping(true);
  // flapping() keeps what was asked for, whatever the setting; wingsMoving() tells whether the
  // wings really move.
  EXPECT_TRUE(bee.flapping());
  EXPECT_EQ(bee.wingsMoving(), animated());
  EXPECT_EQ(bee.asset(), "icons/working.svg");
  // One wing beat made by hand: it swaps the picture with animations on and leaves the resting one
  // with them off.
  bee.beat();
  EXPECT_EQ(bee.asset(), animated() ? "icons/working_pause.svg" : "icons/working.svg");
}

TEST_P(ReducedMotionTest, AMessageShowsAtOnce) {
  Gtk::Label page("page");
  OverlayHost host(page);
  testing::showInWindow(window_, host);
  host.showSnackbar({.text = "Saved"});
  ASSERT_NE(host.currentSnackbar(), nullptr);
  // A GTK revealer reports its child as revealed only when the transition has ended, so this is
  // false while the message is still sliding in.
  EXPECT_EQ(host.currentSnackbar()->get_child_revealed(), !animated());
}

INSTANTIATE_TEST_SUITE_P(AnimationsOnAndOff, ReducedMotionTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "On" : "Off");
                         });

}  // namespace
}  // namespace melliwax
