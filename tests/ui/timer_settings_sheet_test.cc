// The timer settings sheet in a sheet over a window of the program's default size, where it is
// taller than the window and scrolls: the wheel, the sliders' value bubbles.
#include "pages/timer_settings_sheet.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/modal_sheet.h"
#include "widgets/overlay_host.h"
#include "widgets/timer_stylesheet.h"
#include "widgets/widget_snapshot.h"

namespace melliwax {
namespace {

using testing::findDescendant;
using testing::runUntil;

Garden garden(const std::string& id, const std::string& name, bool isDefault) {
  Garden garden;
  garden.id = id;
  garden.name = name;
  garden.isDefault = isDefault;
  return garden;
}

// Whether anything is drawn in `row` of a picture outside the columns [from, to).
bool drawnBeside(const Cairo::RefPtr<Cairo::ImageSurface>& picture, int row, int from, int to) {
  const auto* pixels =
      reinterpret_cast<const std::uint32_t*>(picture->get_data() + row * picture->get_stride());
  for (int x = 0; x < picture->get_width(); ++x) {
    if ((x < from || x >= to) && (pixels[x] >> 24) != 0) return true;
  }
  return false;
}

// A widget's area in `ancestor`'s coordinates.
Gdk::Rectangle areaIn(Gtk::Widget& widget, Gtk::Widget& ancestor, Gdk::Rectangle area) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(ancestor, area.get_x(), area.get_y(), x, y);
  return {x, y, area.get_width(), area.get_height()};
}

Gdk::Rectangle areaIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
  return areaIn(widget, ancestor, {0, 0, widget.get_allocated_width(), widget.get_allocated_height()});
}

// In English and in Chinese, whose texts are wider.
class TimerSettingsSheetTest : public ::testing::TestWithParam<AppLanguage> {
 protected:
  TimerSettingsSheetTest() {
    // The timer page installs its rules for the sheet it opens.
    installTimerStylesheet();
    auto content = std::make_unique<TimerSettingsSheet>(
        TimerValues{25, 5, 15, 4},
        std::vector<Garden>{garden("g1", "My Garden", true), garden("g2", "Thesis", false)}, "g1", false,
        TimerSettingsSheetCallbacks{{}, {}, [this](const TimerValues& values) { saved_.push_back(values); }});
    sheet_ = content.get();
    // The program's window opens at 800 x 600.
    testing::showInWindow(window_, host_, 800, 600);
    showModalSheet(page_, std::move(content), {});
    runUntil([&] { return host_.topModal() != nullptr && host_.topModal()->progress() >= 1.0; });
    testing::pump(100);
    scroller_ = findDescendant<SheetScroller>(*host_.topModal());
  }

  double scrolled() { return scroller_->get_vadjustment()->get_value(); }

  // One wheel notch down over the middle of a slider's track.
  void wheelOver(ValueSlider& slider) {
    const Gdk::Rectangle track = slider.get_range_rect();
    testing::scrollWheel(slider, track.get_x() + track.get_width() / 2.0,
                         track.get_y() + track.get_height() / 2.0, GDK_SCROLL_DOWN);
  }

  testing::ScopedLanguage language_{GetParam()};
  Gtk::Window window_;
  Gtk::Box page_;
  OverlayHost host_{page_};
  TimerSettingsSheet* sheet_ = nullptr;
  SheetScroller* scroller_ = nullptr;
  std::vector<TimerValues> saved_;
};

TEST_P(TimerSettingsSheetTest, TheWheelScrollsTheSheetPastSlidersAndMovesOnlyTheOneWithTheKeyboard) {
  ASSERT_NE(scroller_, nullptr);
  ASSERT_GT(scroller_->get_vadjustment()->get_upper(), scroller_->get_vadjustment()->get_page_size())
      << "the sheet is taller than the window";
  testing::activateWindow(window_);

  // The user scrolls down the sheet with the pointer over one slider after another.
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) {
    SCOPED_TRACE(timerSettings()[i].key);
    const double before = scrolled();
    wheelOver(sheet_->slider(i));
    EXPECT_EQ(sheet_->values(), (TimerValues{25, 5, 15, 4}));
    if (i == 0) {
      EXPECT_GT(scrolled(), before) << "the wheel scrolls the sheet";
    }
  }
  EXPECT_TRUE(saved_.empty()) << "nothing was saved";

  // Once the user has chosen a slider (it has the keyboard) the wheel is its own.
  ValueSlider& work = sheet_->slider(0);
  work.grab_focus();
  ASSERT_TRUE(work.has_focus());
  const double before = scrolled();
  wheelOver(work);
  EXPECT_EQ(sheet_->values()[0], 24);
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_.back(), (TimerValues{24, 5, 15, 4}));
  EXPECT_EQ(scrolled(), before);
}

TEST_P(TimerSettingsSheetTest, TheValueBubbleStaysClearOfTheRowsTextsHoldsItsTextAndGoesOnRelease) {
  testing::activateWindow(window_);
  testing::Pointer pointer;
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) {
    SCOPED_TRACE(timerSettings()[i].key);
    ValueSlider& slider = sheet_->slider(i);
    // Brought into view, as the user would scroll to it.
    const Gdk::Rectangle row = areaIn(slider, *sheet_);
    scroller_->get_vadjustment()->set_value(row.get_y() - 120);
    testing::pump(50);

    int knobStart = 0;
    int knobEnd = 0;
    slider.get_slider_range(knobStart, knobEnd);
    const Gdk::Rectangle track = slider.get_range_rect();
    const double knobX = (knobStart + knobEnd) / 2.0;
    const double knobY = track.get_y() + track.get_height() / 2.0;
    pointer.press(slider, knobX, knobY);
    ASSERT_TRUE(slider.bubbleShown());
    if (i > 0) {
      EXPECT_FALSE(sheet_->slider(i - 1).bubbleShown()) << "the previous slider lost the keyboard";
    }

    const Gdk::Rectangle bubble = areaIn(slider, *sheet_, slider.bubbleArea());
    const Gdk::Rectangle label = areaIn(const_cast<Gtk::Label&>(sheet_->label(i)), *sheet_);
    const Gdk::Rectangle value = areaIn(const_cast<Gtk::Label&>(sheet_->valueLabel(i)), *sheet_);
    EXPECT_FALSE(Gdk::Rectangle(bubble).intersects(label))
        << "bubble y " << bubble.get_y() << " h " << bubble.get_height() << ", label y " << label.get_y()
        << " h " << label.get_height();
    EXPECT_FALSE(Gdk::Rectangle(bubble).intersects(value));

    // The sheet's content has no background of its own: beside the bubble, at its height,
    // nothing is drawn, so no text runs out of it.
    const auto picture = snapshotWidget(*sheet_, 1.0);
    picture->flush();
    for (int y = bubble.get_y(); y < bubble.get_y() + bubble.get_height(); ++y) {
      ASSERT_FALSE(drawnBeside(picture, y, bubble.get_x(), bubble.get_x() + bubble.get_width()))
          << "something drawn beside the bubble at y " << y;
    }
    // The text's box lies inside the bubble with room on every side.
    const Gdk::Rectangle text = slider.bubbleTextArea();
    const Gdk::Rectangle outer = slider.bubbleArea();
    EXPECT_GT(text.get_x(), outer.get_x());
    EXPECT_GT(text.get_y(), outer.get_y());
    EXPECT_LT(text.get_x() + text.get_width(), outer.get_x() + outer.get_width());
    EXPECT_LT(text.get_y() + text.get_height(), outer.get_y() + outer.get_height());

    pointer.release(slider, knobX, knobY);
    EXPECT_TRUE(slider.has_focus()) << "the slider keeps the keyboard after the click";
    EXPECT_FALSE(slider.bubbleShown()) << "gone once let go";

    // Worked from the keyboard it shows again, until the keyboard moves on.
    const int before = slider.value();
    testing::sendKey(slider, GDK_KEY_Right);
    EXPECT_EQ(slider.value(), before + 1);
    EXPECT_TRUE(slider.bubbleShown());
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TimerSettingsSheetTest,
                         ::testing::Values(AppLanguage::english, AppLanguage::chinese),
                         [](const ::testing::TestParamInfo<AppLanguage>& info) {
                           return std::string(info.param == AppLanguage::chinese ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace melliwax
