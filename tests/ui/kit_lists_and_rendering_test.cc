// Reordering by handle and by long press, swipe actions in both text directions, the drop-down's
// menu width, the slider's value bubble, PNG rendering and QR codes on real widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "theme/app_theme.h"
#include "theme/theme_state.h"
#include "ui_events.h"
#include "widgets/icon_drop_down.h"
#include "widgets/kit_error.h"
#include "widgets/png_render.h"
#include "widgets/qr_code.h"
#include "widgets/reorderable_list.h"
#include "widgets/swipe_action_row.h"
#include "widgets/value_slider.h"
#include "widgets/widget_snapshot.h"

namespace melliwax {
namespace {

using testing::findDescendant;
using testing::Pointer;
using testing::runUntil;

// A list of rows labelled "row 0", "row 1" and so on, with the moves it reports. handles and
// buttons are indexed by the row's first position and keep pointing at the same widgets after a
// reorder. In long press mode both stay empty, since those rows have only a label.
struct Rows {
  ReorderableList list;
  std::vector<Gtk::Widget*> handles;
  std::vector<Gtk::Button*> buttons;
  std::vector<std::pair<int, int>> moves;

  explicit Rows(int count, ReorderStart start = ReorderStart::handle) : list(start) {
    for (int i = 0; i < count; ++i) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
      row->set_size_request(-1, 48);
      row->pack_start(*Gtk::manage(new Gtk::Label("row " + std::to_string(i))), true, true);
      if (start == ReorderStart::longPress) {
        list.append(*row);
        continue;
      }
      Gtk::Widget& handle = makeDragHandle("Reorder");
      row->pack_end(handle, false, false);
      handles.push_back(&handle);
      auto* button = Gtk::manage(new Gtk::Button("open"));
      row->pack_end(*button, false, false);
      buttons.push_back(button);
      list.append(*row, &handle);
    }
    // The slot holds this object's address, so a Rows must stay where it was made.
    list.signalReorder().connect([this](int from, int to) { moves.emplace_back(from, to); });
  }
  // Reads the order from the widgets themselves, independently of the reported moves. The label is
  // each row's first child, and dropping the four characters of "row " leaves its number, so rows
  // 1, 2, 3, 0 give "1230".
  std::string order() const {
    std::string labels;
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto* box = dynamic_cast<Gtk::Box*>(&list.rowAt(i));
      labels += dynamic_cast<Gtk::Label*>(box->get_children().front())->get_text().substr(4);
    }
    return labels;
  }
};

TEST(ReorderableListTest, DraggingAHandleMovesTheRowAndReportsOldAndFinalIndex) {
  struct Case {
    int from;
    int rowsDown;  // how far the pointer travels, in rows (negative: up)
    // The row's index once the move is done, not the gap it was dropped into: the first of four
    // rows dragged to the end reports 3, not 4.
    int to;
    const char* order;
  };
  const Case cases[] = {
      {0, 3, 3, "1230"},   // top to bottom
      {3, -3, 0, "3012"},  // bottom to top
      {1, 1, 2, "0213"},   // one place down
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.from);
    Rows rows(4);
    Gtk::Window window;
    testing::showInWindow(window, rows.list);
    Gtk::Widget& handle = *rows.handles[test.from];
    // The distance between the tops of two neighbours, so spacing and rows taller than the
    // requested 48 are included.
    const int step =
        rows.list.rowAt(1).get_allocation().get_y() - rows.list.rowAt(0).get_allocation().get_y();
    int hx = 0;
    int hy = 0;
    // The pointer events go to the list, so the handle's centre is converted into the list's
    // coordinates.
    handle.translate_coordinates(rows.list, handle.get_allocated_width() / 2,
                                 handle.get_allocated_height() / 2, hx, hy);
    Pointer pointer;
    pointer.press(rows.list, hx, hy);
    EXPECT_TRUE(rows.list.dragging()) << "a press on the handle starts the drag at once";
    // Moves in ten stages as a hand would, so the list sees the row on its way past each
    // neighbour. With three rows to travel, a stage is 0.3 of a row. Dividing by 10.0 keeps the
    // fractions.
    for (int i = 1; i <= 10; ++i) pointer.moveTo(rows.list, hx, hy + test.rowsDown * step * i / 10.0);
    pointer.release(rows.list, hx, hy + test.rowsDown * step);
    // However many motion events the drag had, it is reported once, on completion.
    ASSERT_EQ(rows.moves.size(), 1u);
    EXPECT_EQ(rows.moves[0], std::make_pair(test.from, test.to));
    EXPECT_EQ(rows.order(), test.order);
    // The list belongs to rows, so it is taken out before the window is destroyed.
    window.remove();
  }
}

TEST(ReorderableListTest, PressingARowOutsideItsHandleDoesNotDragAndKeysMoveAFocusedHandle) {
  Rows rows(3);
  Gtk::Window window;
  testing::showInWindow(window, rows.list);
  // Starts near the left edge, over the label; the handle was packed at the other end of the row.
  Pointer().drag(rows.list, 10, 20, 10, 140);
  EXPECT_TRUE(rows.moves.empty());
  EXPECT_EQ(rows.order(), "012");

  rows.handles[0]->grab_focus();
  // On a focused handle the plain arrow is enough, without Alt.
  testing::sendKey(rows.list, GDK_KEY_Down);
  ASSERT_EQ(rows.moves.size(), 1u);
  EXPECT_EQ(rows.moves[0], std::make_pair(0, 1));
  EXPECT_EQ(rows.order(), "102");
}

// Each case sends one key to a focused widget and compares the reported moves and the final order.
// An empty list of moves means that the order must stay "0123", either because the row is already
// at the edge or because the key combination is not one for moving.
TEST(ReorderableListTest, AltArrowsMoveTheRowHoldingTheFocusAndKeepTheFocusOnIt) {
  struct Case {
    const char* what;
    int focusedRow;
    bool onHandle;
    guint key;
    GdkModifierType state;
    std::vector<std::pair<int, int>> moves;
    const char* order;
  };
  const auto alt = GDK_MOD1_MASK;
  const auto none = static_cast<GdkModifierType>(0);
  const Case cases[] = {
      {"Alt+Up from a control in the row", 2, false, GDK_KEY_Up, alt, {{2, 1}}, "0213"},
      {"Alt+Down from the handle", 0, true, GDK_KEY_Down, alt, {{0, 1}}, "1023"},
      {"Alt+Up from the keypad", 3, false, GDK_KEY_KP_Up, alt, {{3, 2}}, "0132"},
      {"Alt+Up on the first row", 0, false, GDK_KEY_Up, alt, {}, "0123"},
      {"Alt+Down on the last row", 3, true, GDK_KEY_Down, alt, {}, "0123"},
      {"a plain arrow outside the handle", 1, false, GDK_KEY_Down, none, {}, "0123"},
      {"Ctrl+Alt+Down",
       1,
       false,
       GDK_KEY_Down,
       static_cast<GdkModifierType>(alt | GDK_CONTROL_MASK),
       {},
       "0123"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Rows rows(4);
    Gtk::Window window;
    testing::showInWindow(window, rows.list);
    testing::activateWindow(window);
    Gtk::Widget& focused = test.onHandle ? *rows.handles[test.focusedRow] : *rows.buttons[test.focusedRow];
    focused.grab_focus();
    testing::sendKey(focused, test.key, test.state);
    EXPECT_EQ(rows.moves, test.moves);
    EXPECT_EQ(rows.order(), test.order);
    // Only with exactly Alt must the focus stay put. A plain arrow may move the focus by GTK's own
    // keyboard navigation, so the other cases leave it unchecked.
    if (test.state == alt) {
      EXPECT_EQ(window.get_focus(), &focused) << "the key is taken even where the row cannot move";
    }
    window.remove();
  }

  // Moving twice in a row: each move is reported once, and the focus travels with the row.
  Rows rows(4);
  Gtk::Window window;
  testing::showInWindow(window, rows.list);
  testing::activateWindow(window);
  rows.buttons[0]->grab_focus();
  testing::sendKey(*rows.buttons[0], GDK_KEY_Down, GDK_MOD1_MASK);
  testing::sendKey(*rows.buttons[0], GDK_KEY_Down, GDK_MOD1_MASK);
  // The second key goes to the same button, whose row is by then at index 1: "0123" becomes "1023"
  // and then "1203". Reporting from the first position again would give {0, 1} twice.
  EXPECT_EQ(rows.moves, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
  EXPECT_EQ(rows.order(), "1203");
  EXPECT_EQ(window.get_focus(), rows.buttons[0]);
  // The argument is the ancestor: the button has to sit inside the row that is now third.
  EXPECT_TRUE(rows.buttons[0]->is_ancestor(rows.list.rowAt(2)));
}

// The same rows are first dragged at once, which must change nothing, and then held until the list
// picks the row up. Running both on one list also shows that the failed drag leaves nothing behind
// that would disturb the long press.
TEST(ReorderableListTest, AfterALongPressTheRowFollowsThePointerWhileAQuickDragMovesNothing) {
  struct Case {
    int from;
    int rowsDown;
    int to;
    const char* order;
  };
  const Case cases[] = {
      {1, 2, 3, "0231"},
      {3, -3, 0, "3012"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.from);
    Rows rows(4, ReorderStart::longPress);
    Gtk::Window window;
    testing::showInWindow(window, rows.list);
    const Gtk::Allocation first = rows.list.rowAt(0).get_allocation();
    const int step = rows.list.rowAt(1).get_allocation().get_y() - first.get_y();
    const double x = 40;
    // The middle of the row to drag, in the list's coordinates. The list's own offset is
    // subtracted because both allocations are measured from the same outer origin. With a step of
    // 48 and the first row at the list's top, row 1 gives 48 + 24 = 72.
    const double y = first.get_y() - rows.list.get_allocation().get_y() + test.from * step + step / 2.0;
    const double toY = y + test.rowsDown * step;

    // Pressed and moved at once: no reorder, whatever the distance.
    Pointer().drag(rows.list, x, y, x, toY);
    EXPECT_FALSE(rows.list.dragging());
    EXPECT_TRUE(rows.moves.empty());
    EXPECT_EQ(rows.order(), "0123");

    Pointer pointer;
    pointer.press(rows.list, x, y);
    EXPECT_FALSE(rows.list.dragging()) << "a press alone does not pick the row up";
    // The pointer stays still while the main loop runs, so only the passing of time can start the
    // drag.
    ASSERT_TRUE(runUntil([&] { return rows.list.dragging(); })) << "holding it does";
    for (int i = 1; i <= 10; ++i) pointer.moveTo(rows.list, x, y + (toY - y) * i / 10.0);
    pointer.release(rows.list, x, toY);
    EXPECT_FALSE(rows.list.dragging());
    ASSERT_EQ(rows.moves.size(), 1u);
    EXPECT_EQ(rows.moves[0], std::make_pair(test.from, test.to));
    EXPECT_EQ(rows.order(), test.order);
    window.remove();
  }
}

// Swipes too short and too steep come first and must leave the row closed. A long one then opens
// it to the width of the action, and a click on the action runs it and closes the row again.
TEST(SwipeActionRowTest, SwipingTowardsTheStartRevealsTheActionWhichRunsOnce) {
  int deletes = 0;
  auto* card = Gtk::manage(new Gtk::EventBox());
  card->add(*Gtk::manage(new Gtk::Label("Read a chapter")));
  card->set_size_request(400, 64);
  SwipeActionRow row(*card, SwipeAction{"Delete", 0xe92e, [&] { ++deletes; }});
  Gtk::Window window;
  testing::showInWindow(window, row, 400, 64);
  const double width = row.get_allocated_width();

  // A short swipe springs back; a vertical one is not a swipe.
  Pointer().drag(row, width - 20, 30, width - 20 - width * 0.1, 32);
  ASSERT_TRUE(runUntil([&] { return !row.isOpen(); }));
  // 10 px sideways against 55 px down, so the vertical part clearly wins.
  Pointer().drag(row, width - 20, 5, width - 30, 60);
  EXPECT_FALSE(row.isOpen());

  // In a row 400 wide the pointer travels from 380 to 120. That is 260 px, well beyond the 120 px
  // of the action, so the limit on the opening is really put to the test.
  Pointer().drag(row, width - 20, 30, width * 0.3, 30);
  // Half a pixel of slack, as the width is a fraction of the row's and the animation may end just
  // short of it.
  ASSERT_TRUE(runUntil([&] { return row.revealedWidth() >= width * SwipeActionRow::kActionFraction - 0.5; }));
  EXPECT_NEAR(row.revealedWidth(), width * 0.3, 0.5) << "it opens no further than the action";
  EXPECT_NEAR(row.actionButton().get_allocated_width(), width * 0.3, 1);
  // Opening the row must not run the action by itself.
  EXPECT_EQ(deletes, 0);

  testing::pump(100);
  Gtk::Button& action = row.actionButton();
  // Aimed at the button's centre in the button's own coordinates, whatever its place in the row.
  Pointer().click(action, action.get_allocated_width() / 2.0, action.get_allocated_height() / 2.0);
  EXPECT_EQ(deletes, 1);
  EXPECT_TRUE(runUntil([&] { return !row.isOpen(); })) << "running the action closes the swipe";
}

TEST(SwipeActionRowTest, ARowDestroyedWhileItSettlesLeavesQuietly) {
  // GTK drops a destroyed widget's frame callbacks itself; the animation must not ask again.
  int criticals = 0;
  // Counts GTK's critical messages while the widgets are torn down. GLib picks a handler only if
  // its mask covers all of a message's level bits, so the fatal flag is included to catch
  // criticals that carry it as well.
  const guint handler = g_log_set_handler(
      "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); },
      &criticals);
  {
    Gtk::Window window;
    auto* box = Gtk::manage(new Gtk::Box());
    auto* card = Gtk::manage(new Gtk::Label("Read a chapter"));
    auto* row = Gtk::manage(new SwipeActionRow(*card, SwipeAction{"Delete", 0xe92e, [] {}}));
    box->pack_start(*row, true, true);
    testing::showInWindow(window, *box, 400, 64);
    // Starts the opening and lets it run only briefly, so that the row is destroyed with the
    // animation still under way.
    row->open();
    testing::pump(20);
    window.remove();
    // The box goes while detached from the window and takes its managed row and card with it. The
    // pump afterwards gives a leftover callback time to fire while the counter is still listening.
    delete box;
    testing::pump(50);
  }
  // The handler writes to a local variable, so it must be gone before the test returns.
  g_log_remove_handler("Gtk", handler);
  EXPECT_EQ(criticals, 0);
}

// Sets the default text direction for as long as it lives.
struct DefaultDirection {
  // The default direction belongs to the whole process, so the destructor has to put it back or
  // later tests would run mirrored. It restores left to right, not whatever was set before.
  explicit DefaultDirection(Gtk::TextDirection direction) { Gtk::Widget::set_default_direction(direction); }
  ~DefaultDirection() { Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR); }
};

// Each case swipes both ways, since "towards the start" means leftwards in left to right text and
// rightwards in right to left text. The direction is set once on the row alone and once for all
// widgets, as a row may get it either way.
TEST(SwipeActionRowTest, TheActionOpensOnlyBySwipingTowardsTheStartSideOfTheTextDirection) {
  struct Case {
    const char* name;
    Gtk::TextDirection direction;
    bool asDefault;  // set for every widget rather than on the row
  };
  const Case cases[] = {
      {"left to right", Gtk::TEXT_DIR_LTR, false},
      {"right to left on the row", Gtk::TEXT_DIR_RTL, false},
      {"right to left by default", Gtk::TEXT_DIR_RTL, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Made before the widgets, so they are built under the direction being tested, and undone at
    // the end of each case.
    DefaultDirection direction(test.asDefault ? test.direction : Gtk::TEXT_DIR_LTR);
    int deletes = 0;
    auto* card = Gtk::manage(new Gtk::EventBox());
    card->add(*Gtk::manage(new Gtk::Label("Read a chapter")));
    card->set_size_request(400, 64);
    SwipeActionRow row(*card, SwipeAction{"Delete", 0xe92e, [&] { ++deletes; }});
    // GTK keeps the direction per widget, so the card and its label still follow the left to right
    // default here.
    if (!test.asDefault) row.set_direction(test.direction);
    Gtk::Window window;
    testing::showInWindow(window, row, 400, 64);
    const bool rtl = test.direction == Gtk::TEXT_DIR_RTL;
    const double width = row.get_allocated_width();
    // With a width of 400, start is 20 and end 380 in left to right text; in right to left text
    // they swap.
    const double start = rtl ? width - 20 : 20;  // near the start side
    const double end = width - start;

    Pointer().drag(row, start, 30, start + (end - start) * 0.6, 30);
    // A fixed pause, because there is no change to wait for: the row gets time to open wrongly
    // before it is found closed.
    testing::pump(250);
    EXPECT_FALSE(row.isOpen()) << "swiping towards the end side reveals nothing";

    Pointer().drag(row, end, 30, end + (start - end) * 0.6, 30);
    ASSERT_TRUE(
        runUntil([&] { return row.revealedWidth() >= width * SwipeActionRow::kActionFraction - 0.5; }));
    testing::pump(100);
    Gtk::Button& action = row.actionButton();
    int actionX = 0;
    int actionY = 0;
    action.translate_coordinates(row, 0, 0, actionX, actionY);
    const double actionWidth = action.get_allocated_width();
    // For a row 400 wide with an action of 120, the action starts at 280 in left to right text and
    // at 0 in right to left text.
    EXPECT_NEAR(actionX, rtl ? 0 : width - actionWidth, 1) << "the action lies at the end side";
    int contentX = 0;
    int contentY = 0;
    card->translate_coordinates(row, 0, 0, contentX, contentY);
    // The content is shifted by the action's width, so it starts at -120 or at 120 in the same
    // example.
    EXPECT_NEAR(contentX, rtl ? actionWidth : -actionWidth, 1) << "the row moved towards the start side";

    Pointer().click(action, actionWidth / 2, action.get_allocated_height() / 2.0);
    EXPECT_EQ(deletes, 1);
    EXPECT_TRUE(runUntil([&] { return !row.isOpen(); }));
    window.remove();
  }
}

TEST(IconDropDownTest, TheMenuOpensAlignedWithTheFieldsEdgesInBothThemes) {
  // The long entry is wider than the field; the menu cuts it short instead of growing.
  const std::vector<DropDownEntry> entries = {
      {"g1", "My Garden", 0xe8e1, 0xFF4CAF50},
      {"g2", "A garden with a very long name that does not fit into the field at all", 0xe86f, {}}};
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The menu's padding and border come from the stylesheet, so the alignment has to hold under
    // each theme.
    AppTheme::apply(dark);
    IconDropDown dropDown("Garden", entries);
    dropDown.select("g1");
    // A fixed width, and start alignment so that the window does not stretch the field. The
    // margins keep it off the window's edges, so a menu that begins at x = 0 cannot match by
    // accident.
    dropDown.set_size_request(300, -1);
    dropDown.set_halign(Gtk::ALIGN_START);
    dropDown.set_valign(Gtk::ALIGN_START);
    dropDown.set_margin_start(60);
    dropDown.set_margin_top(20);
    Gtk::Window window;
    testing::showInWindow(window, dropDown);
    ASSERT_EQ(dropDown.get_allocated_width(), 300);

    dropDown.clicked();
    auto* menu = findDescendant<Gtk::Popover>(window);
    ASSERT_NE(menu, nullptr);
    int fieldX = 0;
    int fieldY = 0;
    dropDown.translate_coordinates(window, 0, 0, fieldX, fieldY);
    // The menu's box is its list with the popover's padding and border around it; outside that
    // the popover keeps room for its shadow.
    auto* list = findDescendant<Gtk::ListBox>(*menu);
    ASSERT_NE(list, nullptr);
    // Worked out anew at each call because the menu moves while it opens. The list's corner is
    // moved out by the padding and border: a list at x 65 with 4 px of padding and a 1 px border
    // gives a box starting at 60. The width and height grow by both sides.
    auto menuBox = [&] {
      auto style = menu->get_style_context();
      const Gtk::Border padding = style->get_padding(style->get_state());
      const Gtk::Border border = style->get_border(style->get_state());
      int x = 0;
      int y = 0;
      list->translate_coordinates(window, 0, 0, x, y);
      const int left = padding.get_left() + border.get_left();
      const int top = padding.get_top() + border.get_top();
      return Gdk::Rectangle(x - left, y - top,
                            list->get_allocated_width() + left + padding.get_right() + border.get_right(),
                            list->get_allocated_height() + top + padding.get_bottom() + border.get_bottom());
    };
    // It slides into place below the field as it opens.
    const int fieldBottom = fieldY + dropDown.get_allocated_height();
    // An unmapped popover has no useful position yet, so both conditions are waited for together.
    ASSERT_TRUE(runUntil([&] { return menu->get_mapped() && menuBox().get_y() >= fieldBottom; }))
        << "menu at y " << menuBox().get_y() << ", field ends at " << fieldBottom;
    EXPECT_EQ(menuBox().get_x(), fieldX);
    EXPECT_EQ(menuBox().get_width(), dropDown.get_allocated_width());
    menu->popdown();
    window.remove();
  }
}

TEST(IconDropDownTest, ALongMenuStaysInsideTheWindowLinedUpWithTheField) {
  // Seven entries in a short window: wherever the field is, the menu opens above or below it,
  // inside the window and lined up with it, never pushed beside it.
  std::vector<DropDownEntry> entries;
  // The id and the label are the same number, so select("1") below picks the first entry.
  for (int n = 1; n <= 7; ++n) entries.push_back({std::to_string(n), std::to_string(n)});
  struct Case {
    const char* name;
    int top;
    Gtk::PositionType side;
  };
  // In a window 400 high, a field at 330 leaves less than 70 px below it, so the menu goes above.
  // At 170 there is more room below than above unless the field itself is very tall, and the menu
  // opens downwards.
  for (const Case& c : {Case{"near the top", 20, Gtk::POS_BOTTOM}, Case{"near the bottom", 330, Gtk::POS_TOP},
                        Case{"in the middle", 170, Gtk::POS_BOTTOM}}) {
    SCOPED_TRACE(c.name);
    AppTheme::apply(false);
    IconDropDown dropDown("Estimate", entries);
    dropDown.select("1");
    dropDown.set_size_request(100, -1);
    dropDown.set_halign(Gtk::ALIGN_END);
    dropDown.set_valign(Gtk::ALIGN_START);
    dropDown.set_margin_end(40);
    dropDown.set_margin_top(c.top);
    Gtk::Window window;
    testing::showInWindow(window, dropDown, 500, 400);
    // The expected sides depend on this height, so the test stops if the window came out
    // different.
    ASSERT_EQ(window.get_allocated_height(), 400);

    dropDown.clicked();
    auto* menu = findDescendant<Gtk::Popover>(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->get_position(), c.side);
    auto* list = findDescendant<Gtk::ListBox>(*menu);
    ASSERT_NE(list, nullptr);
    int fieldX = 0;
    int fieldY = 0;
    dropDown.translate_coordinates(window, 0, 0, fieldX, fieldY);
    // A widget that has not been laid out reports a height of 1, so a larger one shows that the
    // popover has its real size.
    ASSERT_TRUE(runUntil([&] { return menu->get_mapped() && menu->get_allocated_height() > 1; }));
    int menuX = 0;
    int menuY = 0;
    menu->translate_coordinates(window, 0, 0, menuX, menuY);
    EXPECT_GE(menuY, 0);
    EXPECT_LE(menuY + menu->get_allocated_height(), window.get_allocated_height());
    int listX = 0;
    int listY = 0;
    list->translate_coordinates(window, 0, 0, listX, listY);
    // Compares the list rather than the popover, whose own area also includes room for the shadow
    // and may reach past the field.
    EXPECT_GE(listX, fieldX) << "the menu is not pushed beside the field; list width "
                             << list->get_allocated_width() << " menu width " << menu->get_allocated_width()
                             << " at " << menuX;
    EXPECT_LE(listX + list->get_allocated_width(), fieldX + dropDown.get_allocated_width());
    menu->popdown();
    window.remove();
  }
}

// The bubble is painted outside the slider's own area, in its top margin. The test therefore
// checks the layout against a plain scale first, then the bubble's reported area, and finally the
// painted pixels with and without the focus.
TEST(ValueSliderTest, TheBubbleShowsAboveTheTrackInTheRoomKeptForItWhileFocused) {
  AppTheme::apply(false);
  auto minutes = [](int value) { return std::to_string(value) + " min"; };
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  column.set_valign(Gtk::ALIGN_START);
  Gtk::Label heading("Work interval duration");
  ValueSlider slider(1, 60, 25, minutes);
  // The same slider with no value of its own to show: the height the track alone takes.
  Gtk::Scale bare(Gtk::Adjustment::create(25, 1, 60, 1, 1, 0));
  bare.get_style_context()->add_class("kit-slider");
  bare.set_draw_value(false);
  Gtk::Button other("Other");
  column.pack_start(heading, false, false);
  column.pack_start(slider, false, false);
  column.pack_start(bare, false, false);
  column.pack_start(other, false, false);
  Gtk::Window window;
  testing::showInWindow(window, column);
  testing::activateWindow(window);
  // The bubble must add nothing to the slider's height; its room is counted in the margin instead.
  EXPECT_EQ(slider.get_allocated_height(), bare.get_allocated_height());
  EXPECT_GT(slider.get_margin_top(), 0);
  EXPECT_EQ(slider.get_allocation().get_y(),
            heading.get_allocation().get_y() + heading.get_allocated_height() + slider.get_margin_top())
      << "the room kept for the bubble lies between the slider and what is above it";

  const std::uint32_t bubbleColor = activeColorScheme().inverseSurface;
  // Takes a picture of the whole column, since one of the slider alone would leave out what is
  // painted above it. True if the sampled point has the bubble's colour.
  auto bubbleColorAt = [&](const Gdk::Rectangle& area) {
    // A point inside the bubble's rounded end, clear of the text.
    const auto picture = snapshotWidget(column, 1.0);
    picture->flush();
    // The bubble's area is relative to the slider, so the slider's place in the column is added,
    // then 4 px to get inside the left edge.
    const int x = slider.get_allocation().get_x() - column.get_allocation().get_x() + area.get_x() + 4;
    const int y = slider.get_allocation().get_y() - column.get_allocation().get_y() + area.get_y() +
                  area.get_height() / 2;
    // The stride counts bytes, so the row is added before the cast; x counts whole 32-bit pixels
    // and is added after it.
    const auto* pixel =
        reinterpret_cast<const std::uint32_t*>(picture->get_data() + y * picture->get_stride()) + x;
    // Compares only red, green and blue; the mask drops the alpha byte.
    return (*pixel & 0xFFFFFF) == (bubbleColor & 0xFFFFFF);
  };
  // Both ends and the middle: at 1 and 60 the thumb is at the end of the track, where a centred
  // bubble could reach past the slider's sides.
  for (int value : {1, 25, 60}) {
    SCOPED_TRACE(value);
    slider.setValue(value);
    slider.grab_focus();
    ASSERT_TRUE(runUntil([&] { return slider.bubbleShown(); }));
    testing::pump(50);
    const Gdk::Rectangle area = slider.bubbleArea();
    // Coordinates start at the slider's top, so the bubble's bottom must be at 0 or less and its
    // top no higher than the margin allows.
    EXPECT_LE(area.get_y() + area.get_height(), 0) << "above the slider's own area";
    EXPECT_GE(area.get_y(), -slider.get_margin_top()) << "within the room kept for it";
    EXPECT_GE(area.get_x(), 0);
    EXPECT_LE(area.get_x() + area.get_width(), slider.get_allocated_width());
    EXPECT_TRUE(bubbleColorAt(area));

    other.grab_focus();
    ASSERT_TRUE(runUntil([&] { return !slider.bubbleShown(); }));
    testing::pump(50);
    EXPECT_FALSE(bubbleColorAt(area)) << "hidden, the heading shows through";
  }
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
  // The 8 byte signature is followed by the header chunk's length and type, 4 bytes each, so the
  // width starts at byte 16, the height at 20, and both end at 24.
  EXPECT_GE(png.size(), 24u);
  const std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  // PNG stores numbers with the highest byte first: 00 00 03 FC is 3 * 256 + 252 = 1020.
  auto be32 = [&](std::size_t at) {
    return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST(RenderTest, AWidgetRendersAtThePixelRatio) {
  Gtk::Label card("Weekly report");
  card.set_size_request(340, 200);
  Gtk::Box frame;
  frame.pack_start(card, false, false);
  // Start alignment keeps the window from stretching the frame, so the card has exactly its
  // requested size.
  frame.set_halign(Gtk::ALIGN_START);
  frame.set_valign(Gtk::ALIGN_START);
  Gtk::Window window;
  testing::showInWindow(window, frame);
  ASSERT_EQ(card.get_allocated_width(), 340);
  // Both sides are scaled: 340 * 3 = 1020 and 200 * 3 = 600.
  EXPECT_EQ(pngSize(renderWidgetToPng(card, 3.0)), std::make_pair(1020, 600));
  EXPECT_EQ(pngSize(renderWidgetToPng(card, 1.0)), std::make_pair(340, 200));

  // Never put into a window, so it has no laid out size to render, and the call must throw rather
  // than return an empty picture.
  Gtk::Label hidden("not shown");
  EXPECT_THROW(renderWidgetToPng(hidden, 2.0), KitError);
}

// Lets the separate zbarimg program read the picture, so the drawing is judged by an independent
// decoder. Its error output is discarded. If it is not installed or finds no code, the result is
// an empty string and the comparison fails.
std::string zbarDecode(const std::string& path) {
  std::string output;
  FILE* pipe = popen(("zbarimg --quiet --raw '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  // The program ends its output with a newline that is not part of the code's text.
  pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Goes the whole way from text to matrix, drawing, PNG file and decoder. The texts differ in
// length, and the last one has characters of several bytes in UTF-8, so the encoding of the bytes
// is tested too.
TEST(QrCodeTest, ADrawnCodeDecodesBackToItsText) {
  testing::TempDir dir;
  const std::string texts[] = {"https://melliwax.example",
                               "https://melliwax.example/?ref=weekly&week=2025-03-03", "蜂蜜 honey 🐝"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const QrMatrix matrix = QrMatrix::encode(text);
    // QR sides are 21, 25, 29 modules and so on, 17 + 4 for each version, so the remainder must be
    // 0.
    EXPECT_EQ((matrix.size - 17) % 4, 0) << "a whole QR version";
    // The kit draws no quiet zone; the reader needs one, so the picture adds it.
    const int side = 148;
    // Four modules wide, the quiet zone the QR standard asks for. With 25 modules this is 148 * 4
    // / 25 = 23 px after rounding down, so the picture measures 148 + 46 = 194 px a side, doubled
    // by the ratio of 2.
    const int quiet = side * 4 / matrix.size;
    const auto png = renderDrawingToPng(side + 2 * quiet, side + 2 * quiet, 2.0, [&](const auto& cr) {
      cr->set_source_rgb(1, 1, 1);
      cr->paint();
      drawQrCode(cr, matrix, quiet, quiet, side, 0xFF1F1B10);
    });
    const std::string path = (dir.path() / "code.png").string();
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the decoder opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    EXPECT_EQ(zbarDecode(path), text);
  }
  // The address has 24 bytes. Version 1 holds 17 bytes at level L and version 2 holds 32, so
  // version 2 with its 25 modules is the smallest that fits.
  EXPECT_EQ(QrMatrix::encode("https://melliwax.example").size, 25) << "the smallest version at level L";
}

}  // namespace
}  // namespace melliwax
