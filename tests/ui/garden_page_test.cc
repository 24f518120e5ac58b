// The garden page on real widgets over a temporary encrypted database: the order of the cards
// and its reordering by pointer and keyboard, the entry tiles, planting, reloading.
#include "pages/garden_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "garden_fixture.h"
#include "pages/flower_list_page.h"
#include "pages/garden_detail_page.h"
#include "pages/plant_garden_page.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::accessibleName;
using testing::runUntil;

// Drives the garden page inside a real window and checks that the cards on screen agree with the
// stored rows. The page sits under a navigator and an overlay host, all three rebuilt by each
// open(). Tests act through widgets, pointer and key events, or by writing rows, then turn the
// main loop so that the page can reload. A raised repository revision is what makes an open page
// load again, so rows written straight to the database need a bump to be seen. The widgets must go
// before the repository they read, which is why the destructor closes them.
class GardenPageTest : public ::testing::Test, protected testing::GardenFixture {
 protected:
  GardenPageTest() {
    // Noon keeps times planned for "now" away from midnight, and adding 24 hours lands on the next
    // day.
    clock.setWallTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12) + 12h);
    // Creates the default garden in the empty database; the next line reads the first row and
    // needs it to exist.
    repository.flowerDefaultsIfEmpty();
    defaultId = *repository.getAllGardens().front().id;
  }
  ~GardenPageTest() override { close(); }

  // Replaces any page already open, so a reference from an earlier call is dead after this one.
  // Returns only after the first load has ended or the wait has run out.
  GardenPage& open(int width = 560) {
    close();
    page = std::make_unique<GardenPage>(GardenPageServices{repository, [this] { ++created; }});
    navigator = std::make_unique<Navigator>(*page);
    host = std::make_unique<OverlayHost>(*navigator);
    EXPECT_TRUE(page->loading()) << "the first load waits for the page to be up";
    testing::showInWindow(window, *host, width, 760);
    EXPECT_TRUE(runUntil([this] { return !page->loading(); }));
    testing::pump();
    return *page;
  }

  // Takes things down in the reverse order of building: the host leaves the window, then host,
  // navigator and page go, each before the object it was built on. With nothing open it does
  // nothing, so open() and the destructor can both call it.
  void close() {
    if (!host) return;
    window.remove();
    host.reset();
    navigator.reset();
    page.reset();
  }

  Garden plant(const std::string& name, std::int64_t minutes = 0, std::int64_t flowers = 0) {
    Garden garden;
    garden.name = name;
    garden.accentColor = 0xFF2F6B4F;
    const Garden stored = repository.insertGarden(garden);
    // The totals are set directly on the row after the insert, and this update does not raise the
    // revision. The garden is then read again so that the caller gets the new totals.
    database.db().update("gardens", {{"nectar_minutes", minutes}, {"flowers", flowers}}, "id = ?",
                         {*stored.id});
    return *repository.getGarden(*stored.id);
  }

  void settle() {
    // A wait that runs out is not reported here; the check after settle() has to catch it.
    runUntil([this] { return !navigator->transitioning(); });
    testing::pump();
  }

  // Reads the names from the card labels, not from the database, so it shows what the page really
  // holds.
  std::vector<std::string> shownNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < page->cardCount(); ++i) names.push_back(page->card(i).name().get_text());
    return names;
  }

  // The counterpart of shownNames(), read from the repository. The default garden comes out under
  // its English name, so the two compare equal only while the page is in English.
  std::vector<std::string> storedOrder() {
    std::vector<std::string> names;
    for (const auto& garden : repository.getAllGardens()) names.push_back(garden.displayName(false));
    return names;
  }

  std::string defaultId;
  int created = 0;
  Gtk::Window window;
  std::unique_ptr<GardenPage> page;
  std::unique_ptr<Navigator> navigator;
  std::unique_ptr<OverlayHost> host;
};

TEST_F(GardenPageTest, CardsShowTheStoredOrderTheDefaultGardenAndTheMetrics) {
  // The cards below still show "My Garden" or "万花园", so the default garden's name comes from the
  // language and not from its row.
  database.db().update("gardens", {{"name", "Renamed elsewhere"}}, "id = ?", {defaultId});
  plant("Thesis", 90, 2);
  plant("Reading", 45, 1);
  struct Case {
    AppLanguage language;
    std::vector<std::string> names;
    std::string nectar;
    std::string flowers;
    std::string defaultDescription;
  };
  // Thesis has 90 minutes, shown as 1 hour 30 minutes. The default garden has no totals, and its
  // description ends with the word for default in place of a visible badge.
  const Case cases[] = {
      {AppLanguage::english,
       {"My Garden", "Thesis", "Reading"},
       "1 hr 30 min Nectar",
       "2 Flowers",
       "0 min Nectar, 0 Flowers, Default"},
      {AppLanguage::chinese,
       {"万花园", "Thesis", "Reading"},
       "1 小时 30 分钟 花蜜",
       "2 花朵",
       "0 分钟 花蜜, 0 花朵, 默认"},
  };
  for (const Case& c : cases) {
    testing::ScopedLanguage language(c.language);
    open();
    EXPECT_EQ(shownNames(), c.names);
    EXPECT_TRUE(page->card(0).badge().get_visible()) << "the default garden wears the badge";
    EXPECT_FALSE(page->card(1).badge().get_visible());
    EXPECT_FALSE(page->card(2).badge().get_visible());
    EXPECT_EQ(page->card(1).nectar().get_text(), c.nectar);
    EXPECT_EQ(page->card(1).flowers().get_text(), c.flowers);
    // What the card shows under the name reaches a screen reader too.
    EXPECT_EQ(page->card(1).body().get_accessible()->get_description(), c.nectar + ", " + c.flowers);
    EXPECT_EQ(page->card(0).body().get_accessible()->get_description(), c.defaultDescription);
  }
  // A change of language relabels the open page.
  AppLocalizations::setActive(AppLanguage::chinese);
  // Checked without turning the main loop, so the labels must change within setActive itself.
  EXPECT_EQ(page->card(0).name().get_text(), "万花园");
  EXPECT_EQ(page->card(2).nectar().get_text(), "45 分钟 花蜜");
  AppLocalizations::setActive(AppLanguage::english);
  EXPECT_EQ(page->card(0).name().get_text(), "My Garden");
  EXPECT_EQ(accessibleName(page->plantButton()), "Plant New Garden");
  EXPECT_EQ(page->plantButton().get_tooltip_text(), "Plant New Garden");
  EXPECT_EQ(accessibleName(page->card(1).handle()), "Reorder");
}

TEST_F(GardenPageTest, TheProgressRingStaysUntilALoadSucceeds) {
  // With the table under another name the load fails, which holds the page in its loading state.
  database.db().rawUpdate("ALTER TABLE flowers RENAME TO flowers_away");
  // Built by hand because open() expects the first load to finish.
  page = std::make_unique<GardenPage>(GardenPageServices{repository, [this] { ++created; }});
  navigator = std::make_unique<Navigator>(*page);
  host = std::make_unique<OverlayHost>(*navigator);
  testing::showInWindow(window, *host, 560, 760);
  testing::pump(100);
  EXPECT_TRUE(page->loading()) << "the failed load changed nothing";
  EXPECT_TRUE(page->progress().get_mapped());
  EXPECT_FALSE(page->list().get_mapped());

  database.db().rawUpdate("ALTER TABLE flowers_away RENAME TO flowers");
  // Renaming the table back tells the page nothing; the raised revision makes it try again.
  repository.revision().bump();
  testing::pump(100);
  EXPECT_FALSE(page->loading());
  EXPECT_FALSE(page->progress().get_mapped());
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"My Garden"}));
}

TEST_F(GardenPageTest, DraggingTheFirstGardenBelowTheLastRewritesEveryPositionOnce) {
  for (const char* name : {"B", "C", "D"}) plant(name);
  open();
  // Empties the queue of the writes made by planting, so that only the drag's own write is counted
  // later.
  testing::drainUploadQueue(database.database());
  const int revisionBefore = repository.revision().value();

  Gtk::Widget& handle = page->card(0).handle();
  ReorderableList& list = page->list();
  int x = 0;
  int y = 0;
  // The pointer events go to the list, so the middle of the handle is converted to the list's
  // coordinates.
  handle.translate_coordinates(list, handle.get_allocated_width() / 2, handle.get_allocated_height() / 2, x,
                               y);
  // The bottom edge of the fourth card measured from the top of the list, plus 20 pixels to be
  // clearly past it.
  const int lastBottom = page->card(3).get_allocation().get_y() - list.get_allocation().get_y() +
                         page->card(3).get_allocated_height() + 20;
  testing::Pointer pointer;
  pointer.press(list, x, y);
  // Ten equal steps make a real drag instead of one jump; the tenth lands exactly on lastBottom.
  for (int i = 1; i <= 10; ++i) pointer.moveTo(list, x, y + (lastBottom - y) * i / 10.0);
  pointer.release(list, x, lastBottom);
  testing::pump(100);

  const std::vector<std::string> moved{"B", "C", "D", "My Garden"};
  EXPECT_EQ(shownNames(), moved);
  EXPECT_EQ(storedOrder(), moved);
  for (std::size_t i = 0; i < moved.size(); ++i)
    EXPECT_EQ(repository.getAllGardens()[i].sortOrder, std::int64_t(i));
  EXPECT_EQ(repository.revision().value(), revisionBefore + 1) << "one write";
  // The default garden goes from position 0 to 3, and B, C and D each move up by one, so four rows
  // change. They must arrive together in one transaction.
  const auto queued = testing::drainUploadQueue(database.database());
  ASSERT_EQ(queued.size(), 1u) << "one transaction";
  EXPECT_EQ(queued[0].crud.size(), 4u) << "every position rewritten";
  // A new page has only the stored positions to go by.
  open();
  EXPECT_EQ(shownNames(), moved) << "the order outlives the page";
}

TEST_F(GardenPageTest, AltArrowsMoveTheFocusedCardAndTheKeyboardStaysOnIt) {
  for (const char* name : {"B", "C"}) plant(name);
  open();
  testing::activateWindow(window);
  page->card(0).body().grab_focus();
  // Taken after the planting, so the difference counts the key press alone.
  const int revisionBefore = repository.revision().value();
  testing::sendKey(page->card(0).body(), GDK_KEY_Down, GDK_MOD1_MASK);
  testing::pump(100);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"B", "My Garden", "C"}));
  EXPECT_EQ(storedOrder(), shownNames());
  EXPECT_EQ(repository.revision().value(), revisionBefore + 1);
  ASSERT_NE(window.get_focus(), nullptr);
  // Focus is compared by widget: the default garden is now the second card, so its body there must
  // hold it.
  EXPECT_EQ(window.get_focus(), &page->card(1).body())
      << "after the reload the keyboard is on the moved card";

  // Sent to whatever has the focus, so the second move works only if the keyboard really stayed on
  // the garden.
  testing::sendKey(*window.get_focus(), GDK_KEY_Down, GDK_MOD1_MASK);
  testing::pump(100);
  EXPECT_EQ(storedOrder(), (std::vector<std::string>{"B", "C", "My Garden"}));
  EXPECT_EQ(window.get_focus(), &page->card(2).body());
}

TEST_F(GardenPageTest, TheTilesCountOpenFlowersOfTodayAndAllPlannedOnesAndOpenTheirLists) {
  open();
  EXPECT_EQ(page->todayCountLabel().get_text(), "0");
  EXPECT_EQ(page->scheduledCountLabel().get_text(), "0");
  page->todayTile().clicked();
  settle();
  EXPECT_NE(dynamic_cast<FlowerListPage*>(&navigator->topPage()), nullptr)
      << "the empty Today list still opens";

  // Planted while the list was open: the counts are fresh when it closes.
  struct Planned {
    const char* title;
    std::optional<TimePoint> when;
    bool completed;
  } planned[] = {
      {"today", clock.now(), false},
      {"tomorrow", clock.now() + 24h, false},
      {"done today", clock.now(), true},
      {"unplanned", std::nullopt, false},
  };
  for (const auto& p : planned) {
    Flower flower;
    flower.gardenId = defaultId;
    flower.title = p.title;
    flower.scheduledDate = p.when;
    const Flower stored = repository.insertFlower(flower);
    // Completed in a second step, after the insert has given the flower its id.
    if (p.completed) repository.setFlowerCompleted(*stored.id, true);
  }
  navigator->pop();
  settle();
  // Only "today" counts here: "done today" is completed, and the other two are not planned for
  // this day.
  EXPECT_EQ(page->todayCountLabel().get_text(), "1");
  // "today" and "tomorrow" count; the completed flower and the one without a date do not.
  EXPECT_EQ(page->scheduledCountLabel().get_text(), "2");
  EXPECT_EQ(accessibleName(page->todayTile()), "Today 1");

  page->scheduledTile().clicked();
  settle();
  EXPECT_NE(dynamic_cast<FlowerListPage*>(&navigator->topPage()), nullptr);
  navigator->pop();
  settle();
  page->card(0).body().clicked();
  settle();
  EXPECT_NE(dynamic_cast<GardenDetailPage*>(&navigator->topPage()), nullptr);
}

TEST_F(GardenPageTest, BackingOutOfPlantingChangesNothingAndSendsNoEvent) {
  open();
  const int revisionBefore = repository.revision().value();
  page->plantButton().clicked();
  settle();
  auto* planting = dynamic_cast<PlantGardenPage*>(&navigator->topPage());
  ASSERT_NE(planting, nullptr);
  // A typed name makes sure there is something to throw away.
  planting->nameField().set_text("Never stored");
  planting->backButton().clicked();
  settle();
  // Depth 0 means that only the garden page itself is left.
  EXPECT_EQ(navigator->depth(), 0u);
  EXPECT_EQ(count("gardens"), 1);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(repository.revision().value(), revisionBefore);
  EXPECT_EQ(page->cardCount(), 1u);
}

TEST_F(GardenPageTest, APlantedGardenAppearsAtTheEndAndStaysThere) {
  plant("B");
  open();
  page->plantButton().clicked();
  settle();
  auto& planting = dynamic_cast<PlantGardenPage&>(navigator->topPage());
  // The spaces around the name are there to be trimmed; the stored name is checked below without
  // them.
  planting.nameField().set_text("  Deep Work ");
  planting.colorChoice(2).clicked();
  planting.saveButton().clicked();
  // Waits only for the planting page to leave. Using settle() here would turn the loop further and
  // could let the reload hide a card that was not added at once.
  runUntil([this] { return navigator->depth() == 0; });
  EXPECT_EQ(shownNames().back(), "Deep Work") << "shown at once, before the reload";
  EXPECT_EQ(created, 1);
  testing::pump(100);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"My Garden", "B", "Deep Work"}));
  const Garden stored = repository.getAllGardens().back();
  EXPECT_EQ(stored.name, "Deep Work");
  // The default garden and B hold positions 0 and 1, so the new one gets 2.
  EXPECT_EQ(stored.sortOrder, 2);
  // The chosen colour made translucent: an opacity of 0.18 is 45.9 of 255, rounded to 46, which is
  // 0x2E.
  EXPECT_EQ(stored.iconBackground, 0x2E2F6B4Fu);
  open();
  EXPECT_EQ(shownNames().back(), "Deep Work");
}

TEST_F(GardenPageTest, TheListFollowsChangesMadeByAnotherWriter) {
  open();
  // Rows arriving from sync: written without this repository, then its revision is raised.
  const std::string arrived = insertGardenRow(owner, false, toEpochMillis(clock.now()), 3, 75, 1);
  // Position 5 leaves a gap after 0; the cards follow the order and need no unbroken numbers.
  database.db().update("gardens", {{"name", "From the laptop"}, {"sort_order", std::int64_t{5}}}, "id = ?",
                       {arrived});
  repository.revision().bump();
  testing::pump(100);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"My Garden", "From the laptop"}));
  EXPECT_EQ(page->card(1).nectar().get_text(), "1 hr 15 min Nectar");

  // A deleted row has to take its card away after the bump as well.
  database.db().remove("gardens", "id = ?", {arrived});
  repository.revision().bump();
  testing::pump(100);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"My Garden"}));
}

TEST_F(GardenPageTest, TabReachesEveryControl) {
  plant("B");
  open();
  EXPECT_EQ(testing::missedByTab(window, *page), "");
}

TEST_F(GardenPageTest, LongNamesAreCutAndDoNotWidenThePage) {
  open();
  // Measured with only the default garden, as the width that the long names must not change.
  int minimum = 0;
  int natural = 0;
  page->get_preferred_width(minimum, natural);
  std::string emoji;
  for (int i = 0; i < 60; ++i) emoji += "🐝🌻";
  std::string cjk;
  for (int i = 0; i < 70; ++i) cjk += "蜂蜜花园";
  // Planted while the page is open, so the same page is measured before and after. The names run
  // to 220 letters, 120 emoji and 280 characters.
  for (const std::string& name : {std::string(220, 'W'), emoji, cjk}) plant(name, 100000, 100000);
  testing::pump(100);
  ASSERT_EQ(page->cardCount(), 4u);
  int longMinimum = 0;
  int longNatural = 0;
  page->get_preferred_width(longMinimum, longNatural);
  EXPECT_EQ(longMinimum, minimum);
  EXPECT_EQ(longNatural, natural);
  // Starts at 1 because card 0, with its short name, is the measure for the height.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(page->card(i).name().get_layout()->is_ellipsized()) << i;
    EXPECT_LE(page->card(i).get_allocated_width(), page->get_allocated_width()) << i;
    // Emoji and CJK fonts are a little taller; a second line would add half a card.
    EXPECT_LT(page->card(i).get_allocated_height(), page->card(0).get_allocated_height() * 5 / 4) << i;
  }
}

}  // namespace
}  // namespace melliwax
