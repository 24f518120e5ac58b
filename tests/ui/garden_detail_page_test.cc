// The garden detail page pushed on a real navigator over a temporary encrypted database, with
// a fake clock for "Load more" and the focus page replaced by a recorder.
#include "pages/garden_detail_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/flower_edit_page.h"
#include "pages/plant_garden_page.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::accessibleName;
using testing::findDescendant;
using testing::runUntil;

class GardenDetailPageTest : public ::testing::Test {
 protected:
  // The defaults must be stored before front() is called, since front() on an empty vector is
  // undefined. myGarden_ is taken before "Thesis" is planted, so it is the default garden.
  GardenDetailPageTest() {
    fixture_.repository.flowerDefaultsIfEmpty();
    analytics_.init();
    myGarden_ = fixture_.repository.getAllGardens().front();
    thesis_ = plant("Thesis");
    testing::showInWindow(window_, host_, 560, 900);
  }

  // The same fake clock fills both clock places, so one advance() moves everything the page takes
  // from either.
  GardenDetailServices services() {
    return {fixture_.repository,
            analytics_,
            fixture_.clock,
            fixture_.clock,
            [this](Gtk::Widget&, const Flower& flower, std::function<void()> closed) {
              focusStarted_.push_back(flower);
              // Keeps the page's closing callback instead of calling it, so a test can decide when
              // the focus page closes. It is empty until a focus has been started, and a second
              // start replaces it.
              focusClosed_ = std::move(closed);
            },
            [this](Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                   std::function<void(std::optional<Flower>)> done) {
              // Notes which gardens the editor was offered before they are moved into the real
              // edit page; after the move the vector could no longer be read. A single garden is
              // noted by its id.
              editedGardens_.push_back(gardens.size() == 1 ? gardens.front().id.value_or("") : "<several>");
              showFlowerEditPage(context, std::move(gardens), std::move(flower), std::move(done));
            }};
  }

  // The reference is good until the page is popped or closes itself. After that a test must use
  // navigator_ or open a new page.
  GardenDetailPage& open(const Garden& garden) {
    navigator_.push(std::make_unique<GardenDetailPage>(garden, services()));
    settle();
    return page();
  }

  // Casting to a reference throws std::bad_cast when another page is on top, so the helpers built
  // on this need the detail page in front.
  GardenDetailPage& page() { return dynamic_cast<GardenDetailPage&>(navigator_.topPage()); }

  // Waits for the page change to finish and then lets pending events run. It touches just the
  // navigator, so it can also be called after the detail page has closed.
  void settle() {
    runUntil([this] { return !navigator_.transitioning(); });
    testing::pump();
  }

  // Returns the stored garden, whose id the other helpers rely on. It is a copy, so its counters
  // do not follow later inserts.
  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey("code");
    return fixture_.repository.insertGarden(garden);
  }

  Flower bloom(const Garden& garden, const std::string& title, std::int64_t estimate = 2) {
    Flower flower;
    flower.gardenId = *garden.id;
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    return fixture_.repository.insertFlower(flower);
  }

  // `count` sessions a minute apart ending an hour ago, the newest last.
  void harvest(const Garden& garden, int count, bool completed, std::optional<std::string> flowerId = {}) {
    const TimePoint end = fixture_.clock.now() - 1h;
    for (int i = count - 1; i >= 0; --i) {
      // The seconds grow with sessionsMade_ across calls, so a later call does not land on the
      // same moments. For a first call with count 3 the sessions end 2:00, 1:01 and 0:02 before
      // `end`, and a following call with count 1 adds one at 0:03. The paging test needs distinct
      // times because it checks for a strict order.
      const TimePoint at = end - std::chrono::minutes(i) - std::chrono::seconds(sessionsMade_++);
      if (completed) {
        fixture_.repository.recordSession(at, 25, flowerId, garden.id, at - 25min);
      } else {
        fixture_.repository.recordAbortedSession(flowerId, garden.id, at - 5min);
        // recordAbortedSession() is given a start but no end, so the end is set afterwards in the
        // row with the highest rowid, the one just inserted. Without this the spilled sessions
        // would not be spaced out as the completed ones are.
        fixture_.database.db().rawUpdate(
            "UPDATE focus_sessions SET completed_at = ? WHERE id = (SELECT id FROM focus_sessions "
            "WHERE is_completed = 0 ORDER BY rowid DESC LIMIT 1)",
            {toEpochMillis(at)});
      }
    }
  }

  ModalLayer* topModal() { return OverlayHost::of(page()).topModal(); }

  // Presses the button of the open dialog or sheet whose text is `label`.
  void press(const std::string& label) {
    // An ASSERT in a helper leaves just the helper, not the test, so after a failure here the test
    // goes on and its later expectations may fail as well.
    ModalLayer* layer = topModal();
    ASSERT_NE(layer, nullptr);
    // Waits until the layer has fully opened before looking for the button and clicking it.
    runUntil([&] { return layer->progress() >= 1.0; });
    // A button matches by its accessible name or by a label inside it, and the text has to be
    // equal in full. "Delete" therefore does not match a button whose text merely contains that
    // word.
    auto* button = findDescendant<Gtk::Button>(*layer, [&](Gtk::Button& b) {
      return accessibleName(b) == label ||
             findDescendant<Gtk::Label>(b, [&](Gtk::Label& l) { return l.get_text() == label; }) != nullptr;
    });
    ASSERT_NE(button, nullptr) << label;
    button->clicked();
    testing::pump(400);
  }

  void dismissModal() {
    ModalLayer* layer = topModal();
    ASSERT_NE(layer, nullptr);
    runUntil([&] { return layer->progress() >= 1.0; });
    testing::sendKey(*layer, GDK_KEY_Escape);
    testing::pump(400);
  }

  // Reads the cards from top to bottom as drawn, not the page's flowers(), whose order runs the
  // other way.
  std::vector<std::string> shownTitles() {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < page().flowerList().size(); ++i)
      titles.push_back(page().flowerCard(i).flower().title);
    return titles;
  }

  // Everything the page could have written.
  std::string databaseState() {
    // The ORDER BY clauses keep the rows in a fixed order, so two snapshots can be compared as
    // plain text.
    std::string state;
    for (const char* sql : {"SELECT id, name, sessions, nectar_minutes, flowers FROM gardens ORDER BY id",
                            "SELECT id, garden_id, title, is_completed, completed_pomodoros, sort_order "
                            "FROM flowers ORDER BY id",
                            "SELECT id, garden_id, flower_id FROM focus_sessions ORDER BY id"}) {
      for (const Row& row : fixture_.database.db().rawQuery(sql)) {
        for (const auto& [column, value] : row) state += column + "=" + valueText(value) + " ";
        state += "\n";
      }
    }
    return state;
  }

  // Handles text and integers; a value of any other type is written as "null", so a change between
  // two such values would not show.
  static std::string valueText(const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    return "null";
  }

  std::vector<nlohmann::json> analyticsRows() {
    analytics_.flush();
    // Flushes first so that queued events reach the uploader. The pointer starts out null, and
    // then there are no rows to return.
    return uploader_ == nullptr ? std::vector<nlohmann::json>{} : uploader_->rows();
  }

  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::GardenFixture fixture_;
  std::ostringstream console_;
  // Has to come before analytics_, whose initializer passes it to recordingSink(). Declared later,
  // it would be reset to null after that call.
  testing::RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, fixture_.clock), console_};
  Gtk::Window window_;
  Gtk::Label root_{"garden page"};
  // The navigator wraps root_ and the host wraps the navigator, so the three must be declared in
  // this order. They are destroyed in reverse, before the repository and analytics that their
  // pages use.
  Navigator navigator_{root_, fixture_.clock};
  OverlayHost host_{navigator_, fixture_.clock};
  Garden myGarden_, thesis_;
  int sessionsMade_ = 0;
  std::vector<Flower> focusStarted_;
  std::function<void()> focusClosed_;
  std::vector<std::string> editedGardens_;
};

TEST_F(GardenDetailPageTest, SessionListsShowTwentyAndLoadMoreFromOffsetTwenty) {
  struct Case {
    bool completed;
    int rows;
    bool more;
  };
  // Twenty rows fill one page exactly and must offer no more, while the 21st brings up the button.
  // Both values are tried for completed and for abandoned sessions.
  for (const Case c :
       {Case{true, 20, false}, Case{true, 21, true}, Case{false, 20, false}, Case{false, 21, true}}) {
    SCOPED_TRACE(std::string(c.completed ? "harvests " : "spilled ") + std::to_string(c.rows));
    // A new garden for each case keeps the sessions of earlier cases out of the count.
    const Garden garden = plant("Paging");
    harvest(garden, c.rows, c.completed);
    GardenDetailPage& shown = open(garden);
    // A reference to the page's own vector, so it also shows the 21st session after loading more.
    const auto& list = c.completed ? shown.harvests() : shown.spilled();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(c.completed ? shown.harvestsHaveMore() : shown.spilledHaveMore(), c.more);
    SessionLoadMoreButton& more = shown.loadMoreButton(c.completed);
    EXPECT_EQ(more.get_visible(), c.more);
    GardenHarvestList* rows = c.completed ? shown.harvestList() : shown.spilledList();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->size(), 20u);
    EXPECT_EQ(rows->interrupted(), !c.completed);
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i - 1].completedAt, list[i].completedAt);

    if (c.more) {
      EXPECT_EQ(more.label().get_text(), "Load more");
      more.clicked();
      // The click just schedules the fetch; moving the clock runs it.
      fixture_.clock.advance(1ms);
      const auto all = fixture_.repository.getSessions(*garden.id, c.completed, 100);
      ASSERT_EQ(list.size(), 21u);
      EXPECT_EQ(list.back().id, all.back().id) << "the oldest session came from offset 20";
      EXPECT_FALSE(more.get_visible());
      // Loading more replaces the list widget, so `rows` now points to the old one. Its address is
      // compared, but it must not be dereferenced.
      EXPECT_EQ(rows == (c.completed ? shown.harvestList() : shown.spilledList()), false)
          << "the list was redrawn";
      EXPECT_EQ((c.completed ? shown.harvestList() : shown.spilledList())->size(), 21u);
    }
    navigator_.pop();
    settle();
  }
}

TEST_F(GardenDetailPageTest, ASecondLoadMoreWhileOneIsLoadingStartsNoSecondFetch) {
  // 45 sessions give pages of 20, 20 and 5, so there is still something left that a second fetch
  // could wrongly add.
  harvest(thesis_, 45, true);
  GardenDetailPage& shown = open(thesis_);
  SessionLoadMoreButton& more = shown.loadMoreButton(true);
  more.clicked();
  EXPECT_TRUE(shown.loadingMoreHarvests());
  EXPECT_EQ(more.label().get_text(), "Loading…");
  EXPECT_TRUE(more.spinnerShown());
  EXPECT_FALSE(more.get_sensitive());
  // Asks again both directly and through the button, so the guard has to sit in the loading itself
  // and not just in the disabled button.
  shown.loadMoreSessions(true);
  more.clicked();
  fixture_.clock.advance(1ms);
  // The second step gives a second fetch time to arrive, had one been scheduled.
  fixture_.clock.advance(1ms);

  ASSERT_EQ(shown.harvests().size(), 40u) << "one page was added, not two";
  std::set<std::string> ids;
  for (const FocusSession& s : shown.harvests()) ids.insert(*s.id);
  // A set drops repeats, so 40 ids among 40 rows mean that no session was added twice.
  EXPECT_EQ(ids.size(), 40u);
  EXPECT_TRUE(shown.harvestsHaveMore());
  EXPECT_FALSE(shown.loadingMoreHarvests());
  EXPECT_EQ(more.label().get_text(), "Load more");
  EXPECT_TRUE(more.get_sensitive());

  more.clicked();
  fixture_.clock.advance(1ms);
  EXPECT_EQ(shown.harvests().size(), 45u);
  EXPECT_FALSE(more.get_visible());
}

TEST_F(GardenDetailPageTest, AFullLoadWhileLoadMoreRunsDropsTheFetchedRows) {
  harvest(thesis_, 45, true);
  GardenDetailPage& shown = open(thesis_);
  shown.loadMoreButton(true).clicked();
  harvest(thesis_, 1, true);
  // The fetch from the click is still waiting when the full load replaces the list. Its rows
  // belong to the earlier list, so the count must stay at 20 and not become 40, and the loading
  // state has to end so that the next click works.
  shown.load();
  fixture_.clock.advance(1ms);
  EXPECT_EQ(shown.harvests().size(), 20u);
  EXPECT_TRUE(shown.harvestsHaveMore());
  EXPECT_FALSE(shown.loadingMoreHarvests());
  EXPECT_EQ(shown.loadMoreButton(true).label().get_text(), "Load more");

  shown.loadMoreButton(true).clicked();
  fixture_.clock.advance(1ms);
  EXPECT_EQ(shown.harvests().size(), 40u);
}

TEST_F(GardenDetailPageTest, AFailingLoadMoreClearsItsLoadingState) {
  harvest(thesis_, 25, false);
  GardenDetailPage& shown = open(thesis_);
  shown.loadMoreButton(false).clicked();
  // The rename comes after the click and before the clock moves, so the page opens normally and
  // just the waiting fetch fails. The table gets its name back at once because the retry below
  // needs it.
  fixture_.database.db().rawUpdate("ALTER TABLE focus_sessions RENAME TO focus_sessions_away");
  fixture_.clock.advance(1ms);
  fixture_.database.db().rawUpdate("ALTER TABLE focus_sessions_away RENAME TO focus_sessions");
  EXPECT_FALSE(shown.loadingMoreSpilled());
  EXPECT_EQ(shown.spilled().size(), 20u);
  EXPECT_TRUE(shown.loadMoreButton(false).get_sensitive());

  shown.loadMoreButton(false).clicked();
  fixture_.clock.advance(1ms);
  // The failure kept the 20 rows and the position, so the retry adds the remaining 5.
  EXPECT_EQ(shown.spilled().size(), 25u);
}

TEST_F(GardenDetailPageTest, WithoutAbandonedSessionsThereIsNoSpilledSection) {
  harvest(thesis_, 2, true);
  GardenDetailPage& shown = open(thesis_);
  EXPECT_FALSE(shown.spilledSection().get_visible());
  // With no abandoned sessions there is no list widget at all, so spilledList() has to be checked
  // for null before use.
  EXPECT_EQ(shown.spilledList(), nullptr);
  EXPECT_FALSE(shown.harvestsEmptyHint().get_visible());

  harvest(thesis_, 1, false);
  shown.load();
  EXPECT_TRUE(shown.spilledSection().get_visible());
  ASSERT_NE(shown.spilledList(), nullptr);
  EXPECT_EQ(shown.spilledList()->card(0).durationPill(), nullptr);
}

TEST_F(GardenDetailPageTest, AnEmptyGardenShowsBothHints) {
  GardenDetailPage& shown = open(thesis_);
  EXPECT_FALSE(shown.loading());
  EXPECT_TRUE(shown.flowersEmptyHint().get_visible());
  EXPECT_EQ(shown.flowersEmptyHint().text().get_text(), "No flowers yet. Plant your first flower!");
  EXPECT_TRUE(shown.harvestsEmptyHint().get_visible());
  EXPECT_EQ(shown.harvestsEmptyHint().text().get_text(), "Complete a focus session to harvest honey.");
  EXPECT_EQ(shown.harvestList(), nullptr);
  EXPECT_FALSE(shown.loadMoreButton(true).get_visible());
  EXPECT_EQ(shown.flowerCountText().get_text(), "0 Flowers Planted");
  EXPECT_EQ(shown.nectarText().get_text(), "0 min Total Nectar");
}

TEST_F(GardenDetailPageTest, OnlyOrdinaryGardensHaveTheEditAndDeleteMenu) {
  struct Case {
    bool isDefault;
    AppLanguage language;
    std::string title;
  };
  for (const Case& c :
       {Case{true, AppLanguage::english, "My Garden"}, Case{true, AppLanguage::chinese, "万花园"},
        Case{false, AppLanguage::english, "Thesis"}, Case{false, AppLanguage::chinese, "Thesis"}}) {
    SCOPED_TRACE(c.title);
    // Set before the page opens, so the title is built in that language. The default garden's
    // title is translated, while an ordinary garden keeps the name its owner gave it.
    testing::ScopedLanguage language(c.language);
    GardenDetailPage& shown = open(c.isDefault ? myGarden_ : thesis_);
    EXPECT_EQ(shown.titleLabel().get_text(), c.title);
    EXPECT_EQ(shown.menuButton().get_visible(), !c.isDefault);
    if (!c.isDefault) {
      EXPECT_TRUE(shown.menuButton().get_child()->get_visible()) << "the button shows its icon";
    }
    if (c.isDefault) {
      // Calls the actions directly, past the hidden menu. They have to refuse the default garden
      // themselves, opening neither a page nor a dialog.
      shown.editGarden();
      shown.confirmDelete();
      settle();
      EXPECT_EQ(&navigator_.topPage(), &shown);
      EXPECT_EQ(topModal(), nullptr);
    }
    navigator_.pop();
    settle();
  }
}

TEST_F(GardenDetailPageTest, AddingPutsTheFlowerOnTopAndDeletingLowersTheCount) {
  bloom(thesis_, "Outline");
  bloom(thesis_, "Draft");
  // Reads the garden again because thesis_ was copied before the two flowers were stored, so its
  // flower counter is out of date.
  GardenDetailPage& shown = open(fixture_.repository.getGarden(*thesis_.id).value());
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Draft", "Outline"}));
  EXPECT_EQ(shown.flowerCountText().get_text(), "2 Flowers Planted");

  shown.addFlowerButton().clicked();
  settle();
  ASSERT_NE(dynamic_cast<FlowerEditPage*>(&navigator_.topPage()), nullptr);
  EXPECT_EQ(editedGardens_, (std::vector<std::string>{*thesis_.id})) << "only this garden to choose from";
  Flower added;
  added.gardenId = *thesis_.id;
  added.title = "Abstract";
  // Popping with a flower stands for saving in the edit page, and popping with nothing means
  // cancelled. The flower has no id yet; the detail page stores it and puts it on top.
  navigator_.pop(added);
  settle();
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Abstract", "Draft", "Outline"}));
  EXPECT_EQ(shown.flowerCountText().get_text(), "3 Flowers Planted");
  EXPECT_EQ(fixture_.intColumn("gardens", *thesis_.id, "flowers"), 3);
  const auto rows = analyticsRows();
  // One event, from the flower added through the page; the two stored directly in the repository
  // sent none.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["params"], (nlohmann::json{{"has_estimate", 0}, {"source", "garden_detail"}}));

  // Row 1 is "Draft", since "Abstract" has taken the top place.
  shown.flowerRow(1).actionButton().clicked();
  press("Delete");
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Abstract", "Outline"}));
  EXPECT_EQ(shown.flowerCountText().get_text(), "2 Flowers Planted");
  EXPECT_EQ(fixture_.count("flowers", "title = 'Draft'"), 0);
  EXPECT_EQ(fixture_.intColumn("gardens", *thesis_.id, "flowers"), 2);

  // The window has to be active for the card to take keyboard focus. The Delete key then leads to
  // the same confirmation as the row's button.
  testing::activateWindow(window_);
  shown.flowerCard(0).body().grab_focus();
  testing::sendKey(shown.flowerCard(0).body(), GDK_KEY_Delete);
  press("Delete");
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Outline"}));
  EXPECT_EQ(shown.flowerCountText().get_text(), "1 Flowers Planted");
}

TEST_F(GardenDetailPageTest, MovingTheTopFlowerToTheBottomGivesItSortOrderZeroInOneWrite) {
  const Flower a = bloom(thesis_, "A");
  const Flower b = bloom(thesis_, "B");
  const Flower c = bloom(thesis_, "C");
  GardenDetailPage& shown = open(thesis_);
  ASSERT_EQ(shownTitles(), (std::vector<std::string>{"C", "B", "A"}));
  int writes = 0;
  // Connected after the flowers are stored, so their inserts are not counted, and cut off again
  // after the drag.
  sigc::connection counting = fixture_.repository.revision().signalChanged().connect([&](int) { ++writes; });

  ReorderableList& list = shown.flowerList();
  Gtk::Widget& handle = *shown.flowerCard(0).dragHandle();
  int x = 0, top = 0, bottom = 0, ignored = 0;
  // Drag positions are given in the list's coordinates, so the middle of the handle is translated
  // from its own.
  handle.translate_coordinates(list, handle.get_allocated_width() / 2, handle.get_allocated_height() / 2, x,
                               top);
  shown.flowerCard(2).translate_coordinates(list, 0, shown.flowerCard(2).get_allocated_height() - 4, ignored,
                                            bottom);
  // `bottom` lies 4 pixels above the lower edge of the last card, so adding 10 drops the card 6
  // pixels below it, past every other row.
  testing::Pointer().drag(list, x, top, x, bottom + 10, 12);
  testing::pump();
  counting.disconnect();

  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"B", "A", "C"}));
  // Sort orders count up from the bottom of the list: B, A, C from the top become 2, 1, 0. All
  // three rows belong to one write, so listeners hear of one change.
  EXPECT_EQ(fixture_.intColumn("flowers", *c.id, "sort_order"), 0);
  EXPECT_EQ(fixture_.intColumn("flowers", *a.id, "sort_order"), 1);
  EXPECT_EQ(fixture_.intColumn("flowers", *b.id, "sort_order"), 2);
  EXPECT_EQ(writes, 1);
  ASSERT_EQ(shown.flowers().size(), 3u);
  // flowers() begins with the lowest sort order, which is the bottom card, so C now stands first
  // here and last on screen.
  EXPECT_EQ(shown.flowers().front().title, "C");

  // The cards keep their own flower after the move.
  shown.flowerCard(2).playButton().clicked();
  ASSERT_EQ(focusStarted_.size(), 1u);
  EXPECT_EQ(focusStarted_[0].id, c.id);
}

TEST_F(GardenDetailPageTest, EveryCancelPathChangesNothing) {
  const Flower outline = bloom(thesis_, "Outline");
  // The harvest is there for the assignment sheet case; without one harvestList() would be null.
  harvest(thesis_, 2, true, outline.id);
  struct Case {
    const char* name;
    std::function<void(GardenDetailPage&)> cancel;
  };
  const Case cases[] = {
      {"plant page closed without a garden",
       [&](GardenDetailPage& p) {
         p.menuButton().clicked();
         p.editGardenEntry().clicked();
         settle();
         ASSERT_NE(dynamic_cast<PlantGardenPage*>(&navigator_.topPage()), nullptr);
         navigator_.pop();
       }},
      {"adding a flower cancelled",
       [&](GardenDetailPage& p) {
         p.addFlowerButton().clicked();
         settle();
         navigator_.pop();
       }},
      {"editing a flower cancelled",
       [&](GardenDetailPage& p) {
         p.flowerCard(0).body().clicked();
         settle();
         ASSERT_NE(dynamic_cast<FlowerEditPage*>(&navigator_.topPage()), nullptr);
         navigator_.pop();
       }},
      {"assignment sheet dismissed",
       [&](GardenDetailPage& p) {
         p.harvestList()->card(0).clicked();
         dismissModal();
       }},
      {"flower deletion cancelled",
       [&](GardenDetailPage& p) {
         p.flowerRow(0).actionButton().clicked();
         press("Cancel");
       }},
      {"flower deletion dismissed",
       [&](GardenDetailPage& p) {
         testing::activateWindow(window_);
         // The focus is on the play button and the key is the one on the number pad, so the
         // shortcut has to work from a control inside the card and for both Delete keys.
         p.flowerCard(0).playButton().grab_focus();
         testing::sendKey(p.flowerCard(0).playButton(), GDK_KEY_KP_Delete);
         dismissModal();
       }},
      {"garden deletion cancelled",
       [&](GardenDetailPage& p) {
         p.deleteGardenEntry().clicked();
         press("Cancel");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GardenDetailPage& shown = open(thesis_);
    // Taken after the page has opened, so that just the cancelled action is measured. The revision
    // is compared too, since a needless write could leave the listed columns as they were.
    const std::string before = databaseState();
    const int revision = fixture_.repository.revision().value();
    c.cancel(shown);
    settle();
    EXPECT_EQ(&navigator_.topPage(), &shown);
    EXPECT_EQ(databaseState(), before);
    EXPECT_EQ(fixture_.repository.revision().value(), revision);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Outline"}));
    EXPECT_EQ(shown.titleLabel().get_text(), "Thesis");
    EXPECT_EQ(topModal(), nullptr);
    navigator_.pop();
    settle();
  }
}

TEST_F(GardenDetailPageTest, EditingAndDeletingTheGardenFromTheMenu) {
  GardenDetailPage& shown = open(thesis_);
  shown.editGardenEntry().clicked();
  settle();
  Garden edited = thesis_;
  edited.name = "Dissertation";
  // Popping with a garden stands for saving. The copy keeps its id, so the stored garden is
  // updated and no second one appears.
  navigator_.pop(edited);
  settle();
  EXPECT_EQ(shown.titleLabel().get_text(), "Dissertation");
  EXPECT_EQ(fixture_.repository.getGarden(*thesis_.id)->name, "Dissertation");

  shown.deleteGardenEntry().clicked();
  // The dialog has to use the new name, so it must read the page's current garden and not the one
  // the page was opened with.
  ModalLayer* dialog = topModal();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(findDescendant<Gtk::Label>(
                *dialog,
                [](Gtk::Label& l) {
                  return l.get_text() ==
                         "Delete \"Dissertation\" and all its flowers? This cannot be undone.";
                }),
            nullptr);
  press("Delete");
  // Deleting closes the page, so `shown` must not be used from here on.
  settle();
  EXPECT_EQ(navigator_.depth(), 0u) << "the page closed";
  EXPECT_FALSE(fixture_.repository.getGarden(*thesis_.id));
}

TEST_F(GardenDetailPageTest, AGardenDeletedElsewhereKeepsItsRecordWhileTheListsFollowTheDatabase) {
  const Flower outline = bloom(thesis_, "Outline");
  bloom(thesis_, "Draft");
  harvest(thesis_, 3, true, outline.id);
  const Garden shownRecord = fixture_.repository.getGarden(*thesis_.id).value();
  GardenDetailPage& shown = open(shownRecord);
  // Removes the rows directly in the database, so the repository adjusts no counters. The page
  // then finds no garden and keeps the record it has: the text still says 2 flowers while the list
  // shows the one that is left, and 2 of the 3 harvests remain.
  fixture_.database.db().remove("gardens", "id = ?", {*thesis_.id});
  fixture_.database.db().remove("flowers", "title = ?", {std::string("Draft")});
  fixture_.database.db().remove("focus_sessions",
                                "id = (SELECT id FROM focus_sessions ORDER BY completed_at DESC LIMIT 1)");
  shown.load();
  EXPECT_EQ(shown.garden(), shownRecord);
  EXPECT_EQ(shown.titleLabel().get_text(), "Thesis");
  EXPECT_EQ(shown.flowerCountText().get_text(), "2 Flowers Planted");
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Outline"}));
  EXPECT_EQ(shown.harvests().size(), 2u);
  EXPECT_EQ(shown.harvestList()->card(0).titleLabel().get_text(), "Focus Session  ·  Outline")
      << "the garden's name is no longer known";
}

TEST_F(GardenDetailPageTest, FocusFromAFlowerReloadsWhenItsPageCloses) {
  // An estimate of 1 means that a single finished session completes the flower, which the check
  // shows after the reload.
  const Flower outline = bloom(thesis_, "Outline", 1);
  GardenDetailPage& shown = open(thesis_);
  shown.flowerCard(0).playButton().clicked();
  ASSERT_EQ(focusStarted_.size(), 1u);
  EXPECT_EQ(focusStarted_[0].id, outline.id);
  EXPECT_EQ(focusStarted_[0].gardenId, *thesis_.id);

  fixture_.repository.recordSession(fixture_.clock.now(), 25, outline.id, thesis_.id,
                                    fixture_.clock.now() - 25min);
  EXPECT_TRUE(shown.harvests().empty()) << "the page does not follow the revision by itself";
  // Stands for the focus page closing; this callback, and not the recorded session, makes the page
  // reload.
  focusClosed_();
  ASSERT_EQ(shown.harvests().size(), 1u);
  EXPECT_EQ(shown.nectarText().get_text(), "25 min Total Nectar");
  EXPECT_EQ(shown.flowerCard(0).bloomsLabel().get_text(), "🌼");
  EXPECT_TRUE(shown.flowerCard(0).check().completed());
  EXPECT_EQ(shown.harvestList()->card(0).titleLabel().get_text(), "Thesis  ·  Outline");
}

TEST_F(GardenDetailPageTest, RecreditingAHarvestMovesTheCountersAndReloads) {
  const Flower outline = bloom(thesis_, "Outline", 1);
  const Flower draft = bloom(thesis_, "Draft", 3);
  harvest(thesis_, 2, true, outline.id);
  GardenDetailPage& shown = open(fixture_.repository.getGarden(*thesis_.id).value());
  // Two sessions of 25 minutes each.
  EXPECT_EQ(shown.nectarText().get_text(), "50 min Total Nectar");

  // To another flower of the same garden.
  shown.harvestList()->card(0).clicked();
  auto* sheet = findDescendant<HarvestAssignmentSheet>(*topModal());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->flowerId(), outline.id);
  EXPECT_EQ(sheet->gardenId(), *thesis_.id);
  press("Draft");
  // One of Outline's two sessions moves to Draft, so 2 and 0 become 1 and 1. The garden's totals
  // stay the same because both flowers belong to it.
  EXPECT_EQ(fixture_.intColumn("flowers", *outline.id, "completed_pomodoros"), 1);
  EXPECT_EQ(fixture_.intColumn("flowers", *draft.id, "completed_pomodoros"), 1);
  EXPECT_EQ(shown.harvestList()->card(0).titleLabel().get_text(), "Thesis  ·  Draft");
  // Draft was added last and is therefore the top card.
  EXPECT_EQ(shown.flowerCard(0).bloomsLabel().get_text(), "🌼");

  // To the default garden, linked to no flower: it leaves this page.
  shown.harvestList()->card(0).clicked();
  // Choosing the garden does not save anything yet; the flower choice after it completes the move.
  // Thesis goes from 2 sessions and 50 minutes to 1 and 25, the default garden gains that session,
  // and Draft drops back to 0.
  findDescendant<HarvestAssignmentSheet>(*topModal())->chooseGarden(*myGarden_.id);
  press("No Flower");
  EXPECT_EQ(shown.harvests().size(), 1u);
  EXPECT_EQ(shown.nectarText().get_text(), "25 min Total Nectar");
  EXPECT_EQ(fixture_.intColumn("gardens", *thesis_.id, "sessions"), 1);
  EXPECT_EQ(fixture_.intColumn("gardens", *myGarden_.id, "sessions"), 1);
  EXPECT_EQ(fixture_.intColumn("gardens", *myGarden_.id, "nectar_minutes"), 25);
  EXPECT_EQ(fixture_.intColumn("flowers", *draft.id, "completed_pomodoros"), 0);
}

TEST_F(GardenDetailPageTest, TogglingAndEditingAFlowerChangeItInPlace) {
  const Flower outline = bloom(thesis_, "Outline");
  GardenDetailPage& shown = open(thesis_);
  shown.flowerCard(0).checkButton().clicked();
  EXPECT_EQ(fixture_.intColumn("flowers", *outline.id, "is_completed"), 1);
  EXPECT_TRUE(shown.flowerCard(0).check().completed());
  EXPECT_TRUE(shown.flowers()[0].isCompleted);
  shown.flowerCard(0).checkButton().clicked();
  EXPECT_EQ(fixture_.intColumn("flowers", *outline.id, "is_completed"), 0);

  shown.flowerCard(0).body().clicked();
  settle();
  // Made from the stored flower, so it carries the same id and the page changes that flower
  // instead of adding one.
  Flower edited = outline;
  edited.title = "Outline, second pass";
  navigator_.pop(edited);
  settle();
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Outline, second pass"}));
  EXPECT_EQ(fixture_.repository.getFlowers(*thesis_.id).front().title, "Outline, second pass");
}

TEST_F(GardenDetailPageTest, KeyboardReachesEveryControlAndEscapeOrBackCloses) {
  const Flower outline = bloom(thesis_, "Outline");
  // 22 harvests are more than one page, so the "Load more" button is shown and has to be reachable
  // too.
  harvest(thesis_, 22, true, outline.id);
  GardenDetailPage& shown = open(thesis_);
  EXPECT_EQ(testing::missedByTab(window_, shown), "");
  EXPECT_EQ(accessibleName(shown.backButton()), "Back");
  EXPECT_EQ(accessibleName(shown.menuButton()), "More options");
  EXPECT_EQ(accessibleName(shown.addFlowerButton()), "Add Flower");

  testing::sendKey(shown.addFlowerButton(), GDK_KEY_Escape);
  settle();
  // Depth 0 means that just the root is left. The first page is gone by now, so the back button is
  // tried on a newly opened one.
  EXPECT_EQ(navigator_.depth(), 0u);
  open(thesis_).backButton().clicked();
  settle();
  EXPECT_EQ(navigator_.depth(), 0u);
}

TEST_F(GardenDetailPageTest, TextsFollowTheLanguage) {
  harvest(myGarden_, 1, true);
  harvest(myGarden_, 1, false);
  GardenDetailPage& shown = open(fixture_.repository.getGarden(*myGarden_.id).value());
  // Switched while the page is open and without a reload, so the texts have to renew themselves.
  // The abandoned session adds no nectar, which leaves the total at 25 minutes.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(shown.titleLabel().get_text(), "万花园");
  EXPECT_EQ(shown.flowerCountText().get_text(), "已种 0 朵花");
  EXPECT_EQ(shown.nectarText().get_text(), "共 25 分钟 花蜜");
  EXPECT_EQ(shown.harvestList()->card(0).titleLabel().get_text(), "万花园");
  EXPECT_EQ(shown.harvestList()->card(0).durationPill()->get_text(), "25 分钟");
  EXPECT_EQ(accessibleName(shown.addFlowerButton()), "添加花朵");
}

TEST_F(GardenDetailPageTest, LongNamesNeverWidenThePage) {
  // Opens the page, measures it and closes it again, so each garden is measured alone in the same
  // window, which is 560 pixels wide.
  auto naturalWidth = [&](const Garden& garden) {
    GardenDetailPage& shown = open(garden);
    int minimum = 0, natural = 0;
    shown.get_preferred_width(minimum, natural);
    EXPECT_LE(shown.get_allocated_width(), 560);
    navigator_.pop();
    settle();
    return natural;
  };
  const Flower shortFlower = bloom(thesis_, "Outline");
  harvest(thesis_, 1, true, shortFlower.id);
  const int usual = naturalWidth(thesis_);

  const std::string longName = std::string(120, 'W') + "🌼长花园名字🐝" + std::string(100, 'x');
  Garden wide = plant(longName);
  const Flower longFlower = bloom(wide, longName);
  // One flower and one harvest, as in the short garden, so the names are the only difference
  // between the two pages. The natural width is compared, which is stricter than the minimum: a
  // long name may not even ask for more room.
  harvest(wide, 1, true, longFlower.id);
  EXPECT_LE(naturalWidth(wide), usual);
}

}  // namespace
}  // namespace melliwax
