#include "widgets/glass_icon_button.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "ui_events.h"
#include "widgets/app_icons.h"

namespace melliwax {
namespace {

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

struct Pixel {
  int r, g, b;
};

Pixel pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return {p[2], p[1], p[0]};
}

// A backdrop painted red on the left half and blue on the right, the button over the border.
class GlassIconButtonTest : public ::testing::Test {
 protected:
  GlassIconButtonTest() : button(AppIcons::pause, "Pause", [this] { events.push_back("action"); }) {
    backdrop.set_size_request(200, 120);
    backdrop.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
      cr->set_source_rgb(1, 0, 0);
      cr->rectangle(0, 0, 100, 120);
      cr->fill();
      cr->set_source_rgb(0, 0, 1);
      cr->rectangle(100, 0, 100, 120);
      cr->fill();
      return true;
    });
    button.set_halign(Gtk::ALIGN_CENTER);
    button.set_valign(Gtk::ALIGN_CENTER);
    button.setHaptic([this] { events.push_back("haptic"); });
    overlay.add(backdrop);
    overlay.add_overlay(button);
    window.add(overlay);
    window.show_all();
    settle();
  }

  Gtk::Window window;
  Gtk::Overlay overlay;
  Gtk::DrawingArea backdrop;
  std::vector<std::string> events;
  GlassIconButton button;
};

TEST_F(GlassIconButtonTest, ClickGivesTheHapticTapThenRunsTheAction) {
  EXPECT_EQ(button.get_accessible()->get_name(), "Pause");
  button.clicked();
  EXPECT_EQ(events, (std::vector<std::string>{"haptic", "action"}));
}

// Under the program's stylesheet, whose buttons have padding and a minimum width: the button is
// the circle's square, so one placed 16 from a corner draws its circle 16 from the edges.
TEST_F(GlassIconButtonTest, IsTheCirclesSizeAndSitsWhereItIsPlaced) {
  EXPECT_EQ(button.get_allocated_width(), GlassIconButton::side);
  EXPECT_EQ(button.get_allocated_height(), GlassIconButton::side);

  GlassIconButton corner(AppIcons::volumeOff, "Sound", [] {});
  corner.set_halign(Gtk::ALIGN_END);
  corner.set_valign(Gtk::ALIGN_START);
  corner.set_margin_top(16);
  corner.set_margin_end(16);
  overlay.add_overlay(corner);
  corner.show();
  ASSERT_TRUE(testing::runUntil([&] { return corner.get_allocated_width() > 1; }));
  int x = 0;
  int y = 0;
  corner.translate_coordinates(overlay, 0, 0, x, y);
  EXPECT_EQ(corner.get_allocated_width(), GlassIconButton::side);
  EXPECT_EQ(corner.get_allocated_height(), GlassIconButton::side);
  EXPECT_EQ(overlay.get_allocated_width() - (x + corner.get_allocated_width()), 16);
  EXPECT_EQ(y, 16);
}

TEST_F(GlassIconButtonTest, ShowsABlurredBackdropInsideTheCircleOnly) {
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 120);
  gtk_widget_draw(GTK_WIDGET(overlay.gobj()), Cairo::Context::create(surface)->cobj());
  surface->flush();

  // 8 px left of the centre the backdrop is pure red; blurred, blue from the right half bleeds in,
  // and the white 12 % film lifts every channel.
  const Pixel inside = pixelAt(surface, 92, 60);
  EXPECT_GT(inside.b, 0.12 * 255 + 40);
  EXPECT_GT(inside.r, inside.b);
  EXPECT_GT(inside.g, 0.12 * 255 - 4);
  // Just outside the circle (the square's corner) the backdrop shows unchanged.
  const Pixel corner = pixelAt(surface, 100 - 22, 60 - 22);
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.b, 0);
}

}  // namespace
}  // namespace melliwax
