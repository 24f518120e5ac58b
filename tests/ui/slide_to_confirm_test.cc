/*
 * Drives the slide control with synthetic pointer and key events and checks knob position, drag
 * state and the number of confirmations. The fixture shows a control of fixed size, so positions
 * can be written as plain numbers: the knob's left edge runs from 6 to 188. Events are sent first,
 * then pump lets GTK handle them, and runUntil waits where the knob needs time to reach its
 * resting place.
 */
#include "widgets/slide_to_confirm.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ui_events.h"
#include "widgets/app_icons.h"

namespace melliwax {
namespace {

using testing::Pointer;
using testing::pump;
using testing::runUntil;

// A 240-wide control in a window, as the focus view shows it.
class SlideToConfirmTest : public ::testing::Test {
 protected:
  SlideToConfirmTest() : slider([this] { ++confirmations; }, "Slide to Exit", AppIcons::powerSettingsNew) {
    slider.set_size_request(240, 56);
    slider.set_halign(Gtk::ALIGN_CENTER);
    slider.set_valign(Gtk::ALIGN_CENTER);
    testing::showInWindow(window, slider, 320, 120);
  }

  // Presses on the knob, moves the pointer by `dx` and releases.
  void slide(double dx) {
    // The knob starts at 6 and its centre lies 23 further on, so the press lands at x = 29 and a
    // move by dx shifts the knob's left edge by dx as well.
    const double knobCentre = 6 + 23;
    pointer.drag(slider, knobCentre, 28, knobCentre + dx, 28);
  }

  bool knobBackAtStart() {
    return runUntil([this] { return slider.knobLeft() == 6; }, 2000);
  }

  Gtk::Window window;
  // Declared before slider because the callback given to slider increments it.
  int confirmations = 0;
  SlideToConfirm slider;
  Pointer pointer;
};

TEST_F(SlideToConfirmTest, TrackGeometryAndCursor) {
  EXPECT_EQ(slider.get_allocated_width(), 240);
  // 240 less a 6 pixel margin on both sides and a knob of 2 * 23 leaves 182, and 6 + 182 gives the
  // end position 188.
  EXPECT_EQ(slider.travel(), 182);
  EXPECT_EQ(slider.endPosition(), 188);
  EXPECT_EQ(slider.knobLeft(), 6);
  EXPECT_EQ(slider.get_accessible()->get_name(), "Slide to Exit");
  const auto resize = Gdk::Cursor::create(slider.get_display(), "ew-resize");
  ASSERT_TRUE(slider.get_window()->get_cursor());
  // This compares GdkCursor pointers, so it relies on GDK handing out the same object for the same
  // name and display.
  EXPECT_EQ(slider.get_window()->get_cursor()->gobj(), resize->gobj());
}

// The knob is released at 6 + dx, held between 6 and 188.
struct DragCase {
  const char* name;
  double dx;
  bool confirms;
};

class SlideToConfirmDragTest : public SlideToConfirmTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SlideToConfirmDragTest, ConfirmsOnlyWithinOnePixelOfTheEnd) {
  slide(GetParam().dx);
  pump();
  EXPECT_FALSE(slider.dragging());
  EXPECT_EQ(slider.confirmed(), GetParam().confirms);
  EXPECT_EQ(confirmations, GetParam().confirms ? 1 : 0);
  if (GetParam().confirms) {
    EXPECT_TRUE(runUntil([this] { return slider.knobLeft() == 188; }));
  } else {
    EXPECT_TRUE(knobBackAtStart());
  }
}

// A release at 6 + 181 = 187 is one pixel short of 188 and confirms, while 6 + 180.9 = 186.9 does
// not. The cases 400 and -120 go beyond the track and are clamped to 188 and 6.
INSTANTIATE_TEST_SUITE_P(Drags, SlideToConfirmDragTest,
                         ::testing::Values(DragCase{"ReleasedAt187", 181, true},
                                           DragCase{"ReleasedAt186_9", 180.9, false},
                                           DragCase{"Click", 0, false}, DragCase{"TinyDrag", 5, false},
                                           DragCase{"HalfWay", 90, false}, DragCase{"PastTheEnd", 400, true},
                                           DragCase{"PastTheStart", -120, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlideToConfirmTest, KnobFollowsThePointerInsideTheTrack) {
  pointer.press(slider, 29, 28);
  pointer.moveTo(slider, 29 + 60, 28);
  pump();
  EXPECT_TRUE(slider.dragging());
  EXPECT_DOUBLE_EQ(slider.position(), 66);
  EXPECT_DOUBLE_EQ(slider.knobLeft(), 66);
  pointer.moveTo(slider, 29 + 500, 28);
  pump();
  EXPECT_DOUBLE_EQ(slider.position(), 188);
  // Back past the start: the clamp is in the position, so the way back counts from the end.
  pointer.moveTo(slider, -400, 28);
  pump();
  EXPECT_DOUBLE_EQ(slider.position(), 6);
  pointer.release(slider, -400, 28);
  pump();
  EXPECT_FALSE(slider.confirmed());
}

// Once confirmed, two further slides must neither call back again nor move the knob from 188.
TEST_F(SlideToConfirmTest, ConfirmedIsFinal) {
  slide(200);
  pump();
  ASSERT_TRUE(slider.confirmed());
  slide(-200);
  slide(200);
  pump();
  EXPECT_EQ(confirmations, 1);
  EXPECT_TRUE(runUntil([this] { return slider.knobLeft() == 188; }));
}

TEST_F(SlideToConfirmTest, RightArrowWalksTheKnobToTheEnd) {
  slider.grab_focus();
  for (int step = 1; step <= 3; ++step) {
    testing::sendKey(slider, GDK_KEY_Right);
    pump();
    // A key press moves a quarter of the travel, 182 / 4 = 45.5, so the knob passes 51.5, 97 and
    // 142.5, and the fourth press reaches 188 and confirms.
    EXPECT_DOUBLE_EQ(slider.position(), 6 + step * 182 / 4.0);
    EXPECT_EQ(confirmations, 0);
  }
  testing::sendKey(slider, GDK_KEY_Right);
  pump();
  EXPECT_EQ(confirmations, 1);
  EXPECT_TRUE(slider.confirmed());
}

TEST_F(SlideToConfirmTest, KeyboardSlideLeftHalfWaySpringsBack) {
  slider.grab_focus();
  testing::sendKey(slider, GDK_KEY_Right);
  testing::sendKey(slider, GDK_KEY_Right);
  pump();
  // A keyboard slide stays open between key presses, as a held pointer would. Two steps back close
  // it without a confirmation.
  EXPECT_TRUE(slider.dragging());
  testing::sendKey(slider, GDK_KEY_Left);
  testing::sendKey(slider, GDK_KEY_Left);
  pump();
  EXPECT_FALSE(slider.dragging());
  EXPECT_TRUE(knobBackAtStart());
  EXPECT_EQ(confirmations, 0);
}

}  // namespace
}  // namespace melliwax
