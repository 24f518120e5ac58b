// Reordering by handle, swipe actions, PNG rendering and QR codes on real widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "ui_events.h"
#include "widgets/kit_error.h"
#include "widgets/png_render.h"
#include "widgets/qr_code.h"
#include "widgets/reorderable_list.h"
#include "widgets/swipe_action_row.h"

namespace melliwax {
namespace {

using testing::Pointer;
using testing::runUntil;

struct Rows {
  ReorderableList list;
  std::vector<Gtk::Widget*> handles;
  std::vector<std::pair<int, int>> moves;

  explicit Rows(int count) {
    for (int i = 0; i < count; ++i) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
      row->set_size_request(-1, 48);
      row->pack_start(*Gtk::manage(new Gtk::Label("row " + std::to_string(i))), true, true);
      Gtk::Widget& handle = makeDragHandle("Reorder");
      row->pack_end(handle, false, false);
      handles.push_back(&handle);
      list.append(*row, &handle);
    }
    list.signalReorder().connect([this](int from, int to) { moves.emplace_back(from, to); });
  }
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
    const int step =
        rows.list.rowAt(1).get_allocation().get_y() - rows.list.rowAt(0).get_allocation().get_y();
    int hx = 0;
    int hy = 0;
    handle.translate_coordinates(rows.list, handle.get_allocated_width() / 2,
                                 handle.get_allocated_height() / 2, hx, hy);
    Pointer pointer;
    pointer.press(rows.list, hx, hy);
    EXPECT_TRUE(rows.list.dragging()) << "a press on the handle starts the drag at once";
    for (int i = 1; i <= 10; ++i) pointer.moveTo(rows.list, hx, hy + test.rowsDown * step * i / 10.0);
    pointer.release(rows.list, hx, hy + test.rowsDown * step);
    ASSERT_EQ(rows.moves.size(), 1u);
    EXPECT_EQ(rows.moves[0], std::make_pair(test.from, test.to));
    EXPECT_EQ(rows.order(), test.order);
    window.remove();
  }
}

TEST(ReorderableListTest, PressingARowOutsideItsHandleDoesNotDragAndKeysMoveAFocusedHandle) {
  Rows rows(3);
  Gtk::Window window;
  testing::showInWindow(window, rows.list);
  Pointer().drag(rows.list, 10, 20, 10, 140);
  EXPECT_TRUE(rows.moves.empty());
  EXPECT_EQ(rows.order(), "012");

  rows.handles[0]->grab_focus();
  testing::sendKey(rows.list, GDK_KEY_Down);
  ASSERT_EQ(rows.moves.size(), 1u);
  EXPECT_EQ(rows.moves[0], std::make_pair(0, 1));
  EXPECT_EQ(rows.order(), "102");
}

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
  Pointer().drag(row, width - 20, 5, width - 30, 60);
  EXPECT_FALSE(row.isOpen());

  Pointer().drag(row, width - 20, 30, width * 0.3, 30);
  ASSERT_TRUE(runUntil([&] { return row.revealedWidth() >= width * SwipeActionRow::kActionFraction - 0.5; }));
  EXPECT_NEAR(row.revealedWidth(), width * 0.3, 0.5) << "it opens no further than the action";
  EXPECT_NEAR(row.actionButton().get_allocated_width(), width * 0.3, 1);
  EXPECT_EQ(deletes, 0);

  testing::pump(100);
  Gtk::Button& action = row.actionButton();
  Pointer().click(action, action.get_allocated_width() / 2.0, action.get_allocated_height() / 2.0);
  EXPECT_EQ(deletes, 1);
  EXPECT_TRUE(runUntil([&] { return !row.isOpen(); })) << "running the action closes the swipe";
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
  EXPECT_GE(png.size(), 24u);
  const std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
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
  frame.set_halign(Gtk::ALIGN_START);
  frame.set_valign(Gtk::ALIGN_START);
  Gtk::Window window;
  testing::showInWindow(window, frame);
  ASSERT_EQ(card.get_allocated_width(), 340);
  EXPECT_EQ(pngSize(renderWidgetToPng(card, 3.0)), std::make_pair(1020, 600));
  EXPECT_EQ(pngSize(renderWidgetToPng(card, 1.0)), std::make_pair(340, 200));

  Gtk::Label hidden("not shown");
  EXPECT_THROW(renderWidgetToPng(hidden, 2.0), KitError);
}

std::string zbarDecode(const std::string& path) {
  std::string output;
  FILE* pipe = popen(("zbarimg --quiet --raw '" + path + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(QrCodeTest, ADrawnCodeDecodesBackToItsText) {
  testing::TempDir dir;
  const std::string texts[] = {"https://melliwax.example",
                               "https://melliwax.example/?ref=weekly&week=2025-03-03", "蜂蜜 honey 🐝"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const QrMatrix matrix = QrMatrix::encode(text);
    EXPECT_EQ((matrix.size - 17) % 4, 0) << "a whole QR version";
    // The kit draws no quiet zone; the reader needs one, so the picture adds it.
    const int side = 148;
    const int quiet = side * 4 / matrix.size;
    const auto png = renderDrawingToPng(side + 2 * quiet, side + 2 * quiet, 2.0, [&](const auto& cr) {
      cr->set_source_rgb(1, 1, 1);
      cr->paint();
      drawQrCode(cr, matrix, quiet, quiet, side, 0xFF1F1B10);
    });
    const std::string path = (dir.path() / "code.png").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    EXPECT_EQ(zbarDecode(path), text);
  }
  EXPECT_EQ(QrMatrix::encode("https://melliwax.example").size, 25) << "the smallest version at level L";
}

}  // namespace
}  // namespace melliwax
