// The harvest assignment sheet over a page of a real navigator and a temporary encrypted
// database: which garden and flower it starts on, what each row answers, and a flower added
// from it through the flower edit page.
#include "pages/harvest_assignment_sheet.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "pages/flower_edit_page.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::runUntil;

// What the sheet handed to the flower edit page, noted before the page takes over the gardens and
// the flower.
struct EditRequest {
  std::vector<std::string> gardenIds;
  bool withFlower = false;
};

// Three gardens back the tests: the default one without flowers, Thesis with "Read chapter 4" and
// "Outline", and Piano with "Scales". Each test opens the sheet over root_ and reads its outcome
// from answers_.
class HarvestAssignmentSheetTest : public ::testing::Test {
 protected:
  HarvestAssignmentSheetTest() {
    fixture_.repository.flowerDefaultsIfEmpty();
    analytics_.init();
    testing::showInWindow(window_, host_, 480, 720);
    // Read before the other two are planted, so this is the garden that came with the defaults.
    myGarden_ = fixture_.repository.getAllGardens().front();
    thesis_ = plant("Thesis");
    piano_ = plant("Piano");
    chapter_ = bloom(thesis_, "Read chapter 4");
    outline_ = bloom(thesis_, "Outline");
    scales_ = bloom(piano_, "Scales");
  }

  // Returns the garden as the repository gives it back, with the id that bloom() and the tests
  // dereference.
  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey("code");
    return fixture_.repository.insertGarden(garden);
  }

  // The garden must already be stored, as its id is dereferenced without a check.
  Flower bloom(const Garden& garden, const std::string& title, std::int64_t estimate = 1) {
    Flower flower;
    flower.gardenId = *garden.id;
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    return fixture_.repository.insertFlower(flower);
  }

  // Flowers and gardens are read from the repository at the call, so a flower planted inside a
  // test is listed too. The edit page callback records its request and then shows the real page,
  // which lets tests walk through the navigator.
  HarvestAssignmentSheet& open(std::optional<std::string> flowerId, std::optional<std::string> gardenId) {
    HarvestAssignmentServices services{
        fixture_.repository, analytics_,
        [this](Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
               std::function<void(std::optional<Flower>)> done) {
          EditRequest request;
          // The ids are copied out first because the gardens are moved into the page below.
          for (const Garden& garden : gardens) request.gardenIds.push_back(*garden.id);
          request.withFlower = flower.has_value();
          editRequests_.push_back(request);
          showFlowerEditPage(context, std::move(gardens), std::move(flower), std::move(done));
        }};
    showHarvestAssignmentSheet(
        root_, fixture_.repository.getAllFlowers(), fixture_.repository.getAllGardens(), std::move(flowerId),
        std::move(gardenId), [this](std::optional<HarvestAssignment> answer) { answers_.push_back(answer); },
        services);
    auto* sheet = findSheet();
    // Throws because gtest's fatal assertions work only in functions returning void, and this one
    // returns the sheet.
    if (sheet == nullptr) throw std::runtime_error("the sheet did not open");
    // Waits until the modal has fully appeared, so that clicks and measurements meet its final
    // state.
    runUntil([this] { return host().topModal()->progress() >= 1.0; });
    return *sheet;
  }

  OverlayHost& host() { return OverlayHost::of(root_); }

  // Null when no modal is open or the top one holds no such sheet. Tests compare the result with
  // their own reference to prove that the same sheet is still there.
  HarvestAssignmentSheet* findSheet() {
    ModalLayer* top = host().topModal();
    return top == nullptr ? nullptr : testing::findDescendant<HarvestAssignmentSheet>(*top);
  }

  static std::vector<std::string> rowNames(const HarvestAssignmentSheet& sheet) {
    std::vector<std::string> names;
    for (Gtk::Button* row : sheet.flowerRows()) names.push_back(accessibleName(*row));
    return names;
  }

  // The cast serves only to reach the style context; the row is not changed.
  static bool selected(const Gtk::Button& row) {
    return const_cast<Gtk::Button&>(row).get_style_context()->has_class("selected");
  }

  // The pump after the transition lets work queued by its end run, such as the sheet taking the
  // page's result.
  void settleNavigator() {
    runUntil([this] { return !navigator_.transitioning(); });
    testing::pump();
  }

  // Flushing first sends events still waiting to the uploader. If no uploader was ever made, there
  // are simply no rows.
  std::vector<nlohmann::json> analyticsRows() {
    analytics_.flush();
    return uploader_ == nullptr ? std::vector<nlohmann::json>{} : uploader_->rows();
  }

  // The order of these members matters. The analytics sink receives uploader_, so the pointer must
  // be initialised before analytics_; declared later, its own nullptr would overwrite whatever the
  // sink had stored. Likewise root_ and the clock come before the navigator, and the navigator
  // before the host, so each is destroyed after what was built on it.
  testing::GardenFixture fixture_;
  std::ostringstream console_;
  testing::RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, fixture_.clock), console_};
  Gtk::Window window_;
  Gtk::Label root_{"storage page"};
  Navigator navigator_{root_, fixture_.clock};
  OverlayHost host_{navigator_, fixture_.clock};
  Garden myGarden_, thesis_, piano_;
  Flower chapter_, outline_, scales_;
  // One entry for each call of the sheet's callback. An entry of nullopt means dismissed, while an
  // empty vector means the sheet has not answered yet.
  std::vector<std::optional<HarvestAssignment>> answers_;
  std::vector<EditRequest> editRequests_;
};

TEST_F(HarvestAssignmentSheetTest, WithoutAGardenTheFirstGardenIsShown) {
  HarvestAssignmentSheet& sheet = open(std::nullopt, std::nullopt);
  EXPECT_EQ(sheet.gardenId(), *myGarden_.id);
  EXPECT_EQ(sheet.gardenDropDown().selectedId(), *myGarden_.id);
  EXPECT_EQ(accessibleName(sheet.unlinkRow()), "No Flower");
  EXPECT_TRUE(sheet.flowerRows().empty());
  ASSERT_NE(sheet.emptyText(), nullptr);
  EXPECT_EQ(sheet.emptyText()->get_text(), "No flowers yet. Plant your first flower!");
  EXPECT_EQ(accessibleName(sheet.addFlowerRow()), "Add Flower");
}

TEST_F(HarvestAssignmentSheetTest, ALinkedSessionOffersUnlinkAndHighlightsItsFlower) {
  HarvestAssignmentSheet& sheet = open(outline_.id, thesis_.id);
  EXPECT_EQ(accessibleName(sheet.unlinkRow()), "Unlink");
  EXPECT_EQ(rowNames(sheet), (std::vector<std::string>{"Read chapter 4", "Outline"}));
  EXPECT_FALSE(selected(*sheet.flowerRows()[0]));
  EXPECT_TRUE(selected(*sheet.flowerRows()[1]));
  EXPECT_EQ(sheet.emptyText(), nullptr);

  sheet.unlinkRow().clicked();
  ASSERT_EQ(answers_.size(), 1u);
  // Unlinking is an answer of its own: the garden stays and only the flower is empty.
  EXPECT_EQ(answers_[0], (HarvestAssignment{*thesis_.id, std::nullopt}));
}

// Outline belongs to Thesis, so switching to Piano must drop it. With no flower linked any more,
// the first row changes from "Unlink" to "No Flower".
TEST_F(HarvestAssignmentSheetTest, ChoosingAnotherGardenClearsTheHighlightAndListsItsFlowers) {
  HarvestAssignmentSheet& sheet = open(outline_.id, thesis_.id);
  sheet.chooseGarden(*piano_.id);
  EXPECT_EQ(sheet.flowerId(), std::nullopt);
  EXPECT_EQ(sheet.gardenDropDown().selectedId(), *piano_.id);
  EXPECT_EQ(accessibleName(sheet.unlinkRow()), "No Flower");
  EXPECT_EQ(rowNames(sheet), (std::vector<std::string>{"Scales"}));
  EXPECT_FALSE(selected(*sheet.flowerRows()[0]));

  sheet.unlinkRow().clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], (HarvestAssignment{*piano_.id, std::nullopt}));
}

TEST_F(HarvestAssignmentSheetTest, AFlowerRowAnswersWithItsGardenAndItself) {
  HarvestAssignmentSheet& sheet = open(std::nullopt, thesis_.id);
  // Rows follow the planting order, so index 1 is "Outline".
  sheet.flowerRows()[1]->clicked();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], (HarvestAssignment{*thesis_.id, outline_.id}));
  // The answer comes with the click, but the modal needs time to close before the count drops to
  // 0.
  testing::pump(400);
  EXPECT_EQ(host().modalCount(), 0u);
}

TEST_F(HarvestAssignmentSheetTest, EscapeDismissesWithoutAnAnswer) {
  HarvestAssignmentSheet& sheet = open(chapter_.id, thesis_.id);
  testing::sendKey(sheet.unlinkRow(), GDK_KEY_Escape);
  testing::pump(400);
  ASSERT_EQ(answers_.size(), 1u);
  // Dismissal still calls back once, with nullopt, which differs from an assignment that has a
  // garden but no flower.
  EXPECT_EQ(answers_[0], std::nullopt);
}

// The sheet stands on Piano while the page returns a flower for Thesis, so the answer has to
// follow the flower's garden and not the one shown in the sheet.
TEST_F(HarvestAssignmentSheetTest, AddingAFlowerInAnotherGardenAnswersWithThatGardenAndTheNewFlower) {
  HarvestAssignmentSheet& sheet = open(std::nullopt, piano_.id);
  sheet.addFlowerRow().clicked();
  settleNavigator();
  ASSERT_NE(dynamic_cast<FlowerEditPage*>(&navigator_.topPage()), nullptr);
  ASSERT_EQ(editRequests_.size(), 1u);
  // Stored order is default, Thesis, Piano; moving the chosen Piano to the front gives Piano,
  // default, Thesis.
  EXPECT_EQ(editRequests_[0].gardenIds, (std::vector<std::string>{*piano_.id, *myGarden_.id, *thesis_.id}))
      << "the chosen garden first, then the others in their order";
  EXPECT_FALSE(editRequests_[0].withFlower);

  // Left without an id: storing the flower supplies it, and the answer is checked against the
  // stored id below.
  Flower added;
  added.gardenId = *thesis_.id;
  added.title = "Draft abstract";
  added.estimatedPomodoros = 3;
  // Popping with a value stands in for pressing save on the page.
  navigator_.pop(added);
  settleNavigator();

  ASSERT_EQ(answers_.size(), 1u);
  ASSERT_TRUE(answers_[0]);
  EXPECT_EQ(answers_[0]->gardenId, *thesis_.id);
  ASSERT_TRUE(answers_[0]->flowerId);
  const auto stored = fixture_.repository.getFlowers(*thesis_.id);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.back().title, "Draft abstract");
  EXPECT_EQ(stored.back().id, answers_[0]->flowerId);
  // The garden row keeps its own flower count, which must rise from 2 to 3 together with the new
  // flower row.
  EXPECT_EQ(fixture_.intColumn("gardens", *thesis_.id, "flowers"), 3);

  const auto rows = analyticsRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "flower_created");
  // The estimate of 3 is reported only as the flag 1, not as its value.
  EXPECT_EQ(rows[0]["params"], (nlohmann::json{{"has_estimate", 1}, {"source", "harvest_assign"}}));
}

TEST_F(HarvestAssignmentSheetTest, CancellingTheFlowerEditPageLeavesTheSheetOpenAndUnchanged) {
  HarvestAssignmentSheet& sheet = open(chapter_.id, thesis_.id);
  sheet.addFlowerRow().clicked();
  settleNavigator();
  // A pop without a value is how the page reports that nothing was made.
  navigator_.pop();
  settleNavigator();
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(findSheet(), &sheet);
  EXPECT_EQ(sheet.flowerId(), chapter_.id);
  EXPECT_EQ(fixture_.count("flowers"), 3);
  EXPECT_TRUE(analyticsRows().empty());
}

TEST_F(HarvestAssignmentSheetTest, AFailingInsertLeavesTheSheetOpenWithoutAnAnswer) {
  HarvestAssignmentSheet& sheet = open(std::nullopt, thesis_.id);
  // Set up after the fixture has stored its three flowers, so only the insert made from the sheet
  // is refused. RAISE(ABORT) makes that statement fail with the given message, and a TEMP trigger
  // exists only for this database connection.
  fixture_.database.db().rawUpdate(
      "CREATE TEMP TRIGGER refuse_flowers BEFORE INSERT ON flowers "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  sheet.addFlowerRow().clicked();
  settleNavigator();
  Flower added;
  added.gardenId = *thesis_.id;
  added.title = "Never stored";
  navigator_.pop(added);
  settleNavigator();
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(findSheet(), &sheet);
  EXPECT_EQ(fixture_.count("flowers"), 3);
  // The count stays at 2, so a refused flower leaves no trace in its garden either.
  EXPECT_EQ(fixture_.intColumn("gardens", *thesis_.id, "flowers"), 2);
}

TEST_F(HarvestAssignmentSheetTest, TextsFollowTheLanguageAndTheDefaultGardenIsNamedForIt) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  // A flower without a garden: the sheet falls back to the default garden, whose list is empty,
  // yet the given flower still makes the first row read "Unlink".
  HarvestAssignmentSheet& sheet = open(chapter_.id, std::nullopt);
  EXPECT_EQ(accessibleName(sheet.unlinkRow()), "取消关联");
  EXPECT_EQ(accessibleName(sheet.addFlowerRow()), "添加花朵");
  ASSERT_NE(sheet.emptyText(), nullptr);
  EXPECT_EQ(sheet.emptyText()->get_text(), "还没有花朵。种下你的第一朵花吧！");
  EXPECT_NE(
      testing::findDescendant<Gtk::Label>(sheet, [](Gtk::Label& l) { return l.get_text() == "关联花朵"; }),
      nullptr);
  // The fixture stored the default garden before the language changed, so this name has to be
  // picked when it is shown.
  EXPECT_NE(testing::findDescendant<Gtk::Label>(sheet.gardenDropDown(),
                                                [](Gtk::Label& l) { return l.get_text() == "万花园"; }),
            nullptr);
}

TEST_F(HarvestAssignmentSheetTest, EveryRowIsReachedByTabAndLongTitlesDoNotWidenTheSheet) {
  HarvestAssignmentSheet& shortSheet = open(std::nullopt, thesis_.id);
  int minimum = 0, natural = 0;
  shortSheet.get_preferred_width(minimum, natural);
  // Kept as a number because the first sheet is dismissed before the second one is measured.
  const int shortNatural = natural;
  // An empty string means that Tab missed nothing.
  EXPECT_EQ(testing::missedByTab(window_, shortSheet), "");
  host().topModal()->dismiss();
  testing::pump(400);

  // Two hundred letters without a space offer no place to break the line, so the title can fit
  // only by being cut short.
  bloom(thesis_, std::string(200, 'L') + "🌼长标题");
  HarvestAssignmentSheet& longSheet = open(std::nullopt, thesis_.id);
  longSheet.get_preferred_width(minimum, natural);
  EXPECT_LE(minimum, shortNatural);
  // 480 is the window width set in the fixture.
  EXPECT_LE(longSheet.get_allocated_width(), 480);
}

}  // namespace
}  // namespace melliwax
