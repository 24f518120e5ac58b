// The flower list page on real widgets in a navigator, over a temporary encrypted database with
// a fake clock; the focus page is replaced by a recorder of what would have been opened.
#include "pages/flower_list_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/flower_date_sheet.h"
#include "pages/flower_edit_page.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono;
using testing::findDescendant;
using testing::localTime;
using testing::runUntil;

// The predicate owns its copy of the label, so it stays usable after the argument is gone. It
// compares the whole text: "Delete" does not match a button labelled "Delete all".
auto labelled(std::string label) {
  return [label = std::move(label)](Gtk::Button& button) { return button.get_label() == label; };
}

// One recorded call of the page's focus callback. `done` is kept rather than run, so a test
// chooses the moment at which the focus page counts as closed.
struct FocusRequest {
  std::optional<std::string> flowerId;
  std::string gardenId;
  std::function<void()> done;
};

// Member order matters here, since members are built from top to bottom and destroyed in reverse.
// The window, host and navigator with its pages go first, while the repository, clock and
// analytics those pages refer to are still alive.
class FlowerListPageTest : public ::testing::Test {
 protected:
  FlowerListPageTest() : navigator_(home_), host_(navigator_) {
    analytics_.init();
    // The clock stands in the middle of 12 March, so the tests can place flowers earlier and later
    // on the same day. It is set before anything is stored.
    data_.clock.setWallTime(localTime(2025, 3, 12, 15, 30));
    // The defaults supply one garden and "Writing" is planted after it. That makes the two gardens
    // the first test counts, with the default one at the front of getAllGardens().
    repository().flowerDefaultsIfEmpty();
    writing_ = plant("Writing");
    testing::showInWindow(window_, host_, 560, 760);
  }

  GardenRepository& repository() { return data_.repository; }

  // Returns the garden as stored. Callers need that copy because its id is filled in, while the
  // local one has none.
  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey("edit_note");
    return repository().insertGarden(garden);
  }

  // A null garden means "Writing". The returned copy carries the id that tests dereference.
  // Insertion order matters to callers: flowers of the same day are expected in the list in the
  // order they were added.
  Flower flower(const std::string& title, std::optional<TimePoint> date, const Garden* garden = nullptr,
                std::int64_t estimate = 3) {
    Flower flower;
    flower.gardenId = (garden ? *garden : writing_).id.value();
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    flower.scheduledDate = date;
    return repository().insertFlower(flower);
  }

  FlowerListPage& open(bool today) {
    auto page = std::make_unique<FlowerListPage>(
        today,
        FlowerListPageServices{repository(), analytics_, data_.clock,
                               [this](Gtk::Widget&, const Flower& flower, std::function<void()> done) {
                                 // Nothing is opened. The request lands in focusRequests_ in click
                                 // order, and moving `done` there keeps the callback alive even
                                 // after the page has been popped.
                                 focusRequests_.push_back({flower.id, flower.gardenId, std::move(done)});
                               }});
    // The reference is taken before the move, because `page` is null afterwards. The navigator
    // then owns the page, so the result must not be used once the page has been popped.
    FlowerListPage& shown = *page;
    // Without a transition there is no animation to wait for, and one pump is enough before the
    // tests read the page.
    navigator_.push(std::move(page), {}, PageTransition::none());
    testing::pump();
    return shown;
  }

  // Reads the page's own flowers, whereas shownTitles reads the labels of the tiles. Tests compare
  // both to show that data and widgets agree.
  std::vector<std::string> titles(const FlowerListPage& page) {
    std::vector<std::string> result;
    for (const Flower& flower : page.flowers()) result.push_back(flower.title);
    return result;
  }

  // What the list shows, row by row.
  std::vector<std::string> shownTitles(FlowerListPage& page) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < page.list().size(); ++i)
      result.push_back(page.tileAt(i).titleLabel().get_text());
    return result;
  }

  // Waits until the navigator has settled and then checks the type of the top page. It throws
  // instead of returning null, so a test stops with a message and not on a bad reference.
  FlowerEditPage& editPage() {
    if (!runUntil([&] { return !navigator_.transitioning(); })) throw std::runtime_error("no settle");
    auto* page = dynamic_cast<FlowerEditPage*>(&navigator_.topPage());
    if (page == nullptr) throw std::runtime_error("the edit page is not on top");
    return *page;
  }

  // The open confirmation dialog's button with this label.
  Gtk::Button& dialogButton(FlowerListPage& page, const std::string& label) {
    // A missing dialog and a dialog without such a button both leave `button` null and end in the
    // same exception.
    ModalLayer* layer = OverlayHost::of(page).topModal();
    Gtk::Button* button = layer ? findDescendant<Gtk::Button>(*layer, labelled(label)) : nullptr;
    if (button == nullptr) throw std::runtime_error("no dialog button " + label);
    return *button;
  }

  // The flush comes first so that events still queued in the service reach the uploader before its
  // rows are read.
  std::vector<nlohmann::json> sentEvents() {
    analytics_.flush();
    return uploader_ ? uploader_->rows() : std::vector<nlohmann::json>{};
  }

  // Every stored flower column an action could change, the gardens' flower counts and the
  // repository's revision.
  std::string snapshot() {
    // Joining with || gives NULL as soon as one part is NULL, and group_concat skips NULL rows.
    // Without ifnull a flower with no date would drop out of the snapshot unnoticed. Sorting by id
    // keeps two snapshots comparable as plain text.
    const auto flowers = data_.database.db().rawQuery(
        "SELECT group_concat(row, ';') FROM (SELECT id || '|' || garden_id || '|' || title || '|' || "
        "estimated_pomodoros || '|' || completed_pomodoros || '|' || is_completed || '|' || "
        "ifnull(scheduled_date, '-') || '|' || sort_order AS row FROM flowers ORDER BY id)");
    const auto gardens = data_.database.db().rawQuery(
        "SELECT group_concat(row, ';') FROM (SELECT id || '|' || flowers AS row FROM gardens ORDER BY id)");
    // With no rows group_concat yields NULL, which becomes an empty text here. The revision also
    // exposes a write that stores the same values again, which the columns alone would not show.
    return firstStringValue(flowers).value_or("") + "\n" + firstStringValue(gardens).value_or("") +
           "\nrevision " + std::to_string(repository().revision().value());
  }

  // Declared first, so the zone is in force before the constructor body calls localTime and until
  // the other members are gone.
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::GardenFixture data_;
  // Must stand before analytics_: recordingSink fills this pointer while analytics_ is being
  // built, and a later nullptr initializer would wipe it out again.
  testing::RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, data_.clock), data_.debug};
  std::vector<FocusRequest> focusRequests_;
  Garden writing_;
  Gtk::Label home_{"home"};
  // Built after home_ and before host_, because it takes the label and the host takes the
  // navigator.
  Navigator navigator_;
  OverlayHost host_;
  Gtk::Window window_;
  // Tests find buttons and compare texts by their English wording. Those that need Chinese put a
  // second ScopedLanguage in a narrower scope.
  testing::ScopedLanguage language_{AppLanguage::english};
};

TEST_F(FlowerListPageTest, TodayHoldsTodaysOpenFlowersAndScheduledEveryOpenFlowerWithADate) {
  flower("Yesterday's draft", localTime(2025, 3, 11, 9, 0));
  // Midnight belongs to the day it starts. In Berlin in March, 00:00 on the 12th is 23:00 UTC on
  // the 11th, so a filter by UTC day would lose this flower and take in "Tomorrow's call" instead.
  flower("Morning review", localTime(2025, 3, 12, 0, 0));
  flower("Late reading", localTime(2025, 3, 12, 23, 59));
  flower("Tomorrow's call", localTime(2025, 3, 13, 0, 0));
  flower("Someday", std::nullopt);
  // Dated today, so only its completion can explain why it is on neither list.
  const Flower done = flower("Finished today", localTime(2025, 3, 12, 10, 0));
  repository().setFlowerCompleted(*done.id, true);

  struct Case {
    bool today;
    const char* title;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {true, "Today", {"Morning review", "Late reading"}},
      {false, "Scheduled", {"Yesterday's draft", "Morning review", "Late reading", "Tomorrow's call"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FlowerListPage& page = open(c.today);
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.titleBar().title().get_text(), c.title);
    EXPECT_EQ(titles(page), c.shown);
    EXPECT_EQ(shownTitles(page), c.shown);
    // The cast brings both sides to the same base pointer type, so the comparison is about the
    // widget itself.
    EXPECT_NE(page.shownBody(), static_cast<const Gtk::Widget*>(&page.emptyLabel()));
    EXPECT_NE(page.shownBody(), static_cast<const Gtk::Widget*>(&page.progress()));
    EXPECT_EQ(page.gardens().size(), 2u);
    // Popping restores the empty stack, so the next case opens its page under the same conditions.
    navigator_.pop();
  }
}

TEST_F(FlowerListPageTest, WithoutFlowersThePageSaysSoInEitherLanguage) {
  // This one flower leaves Today empty while Scheduled still has a row, so the two modes differ on
  // the same data.
  flower("Tomorrow's call", localTime(2025, 3, 13, 0, 0));
  struct Case {
    bool today;
    AppLanguage language;
    const char* title;
    const char* empty;  // null: the list is shown
  };
  const Case cases[] = {
      {true, AppLanguage::english, "Today", "Nothing for today."},
      {true, AppLanguage::chinese, "今天", "今天没有任务。"},
      {false, AppLanguage::english, "Scheduled", nullptr},
      {false, AppLanguage::chinese, "计划", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Set before the page is opened and limited to one pass of the loop, so the page is built in
    // the language of its case.
    testing::ScopedLanguage language(c.language);
    FlowerListPage& page = open(c.today);
    EXPECT_EQ(page.titleBar().title().get_text(), c.title);
    if (c.empty) {
      EXPECT_EQ(page.shownBody(), static_cast<const Gtk::Widget*>(&page.emptyLabel()));
      EXPECT_EQ(page.emptyLabel().get_text(), c.empty);
    } else {
      EXPECT_NE(page.shownBody(), static_cast<const Gtk::Widget*>(&page.emptyLabel()));
    }
    navigator_.pop();
  }
  // Removes the only flower, so that Scheduled can show its own empty text, which differs from the
  // one for Today.
  repository().deleteFlower(*repository().getAllFlowers().front().id);
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  FlowerListPage& page = open(false);
  EXPECT_EQ(page.emptyLabel().get_text(), "还没有计划。");
}

TEST_F(FlowerListPageTest, RowsShowTheGardenAndPomodorosAndNameTheirButtons) {
  const Garden gone = plant("Gone");
  Flower thesis = flower("Thesis outline", localTime(2025, 3, 12), &writing_, 3);
  // The session raises the flower's completed count from 0 to 1, which is why the first row reads
  // 1/3 while the others start at 0.
  repository().recordSession(data_.clock.now(), 25, thesis.id, writing_.id, data_.clock.now() - minutes(25));
  // The default garden's name follows the language ("My Garden", "万花园"), while a garden named by
  // the user, such as "Writing", keeps its text.
  const Garden defaultGarden = repository().getAllGardens().front();
  flower("Water the plants", localTime(2025, 3, 12), &defaultGarden, 1);
  // Its garden is removed below straight through the database, so garden_id then points at no row.
  // The tile is expected to fall back to the default garden's name and still show 0/2.
  flower("Orphan", localTime(2025, 3, 12), &gone, 2);
  // The garden row vanishes without its flowers (as a sync from an older device could leave it).
  data_.database.db().remove("gardens", "id = ?", {*gone.id});

  struct Case {
    AppLanguage language;
    std::vector<std::string> details;
    std::vector<std::string> buttons;  // focus, edit, complete, add
  };
  const Case cases[] = {
      {AppLanguage::english,
       {"Writing · 1/3 pomodoros", "My Garden · 0/1 pomodoros", "My Garden · 0/2 pomodoros"},
       {"Focus on this flower", "Edit", "Complete", "Add Flower"}},
      {AppLanguage::chinese,
       {"Writing · 1/3 个番茄", "万花园 · 0/1 个番茄", "万花园 · 0/2 个番茄"},
       {"专注这朵花", "编辑", "完成", "添加花朵"}},
  };
  for (const Case& c : cases) {
    testing::ScopedLanguage language(c.language);
    FlowerListPage& page = open(true);
    // An assertion rather than an expectation, because the tile indexes below are valid only with
    // three rows.
    ASSERT_EQ(page.list().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(page.tileAt(i).detailLabel().get_text(), c.details[i]);
    FlowerTile& tile = page.tileAt(0);
    // Same order as Case::buttons, since the loop below pairs the two by index.
    Gtk::Button* buttons[] = {&tile.focusButton(), &tile.editButton(), &tile.completeButton(),
                              &page.addButton()};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(buttons[i]->get_tooltip_text(), c.buttons[i]);
      EXPECT_EQ(testing::accessibleName(*buttons[i]), c.buttons[i]);
    }
    navigator_.pop();
  }
  // The list follows a change of language while it is shown.
  FlowerListPage& page = open(true);
  // The page is already open, so the new texts must come from the page reacting to the change, not
  // from building it again.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(page.titleBar().title().get_text(), "今天");
  EXPECT_EQ(page.tileAt(1).detailLabel().get_text(), "万花园 · 0/1 个番茄");
}

TEST_F(FlowerListPageTest, CompletingAFlowerStoresItAndTakesItOffEitherList) {
  // Both flowers are completed by the end of a pass, so the second pass again starts with exactly
  // two open ones.
  for (bool today : {true, false}) {
    SCOPED_TRACE(today ? "Today" : "Scheduled");
    const Flower first = flower("First", localTime(2025, 3, 12));
    const Flower second = flower("Second", localTime(2025, 3, 12));
    FlowerListPage& page = open(today);
    ASSERT_EQ(page.list().size(), 2u);
    page.tileAt(0).completeButton().clicked();
    EXPECT_EQ(data_.intColumn("flowers", *first.id, "is_completed"), 1);
    EXPECT_EQ(titles(page), std::vector<std::string>{"Second"});
    EXPECT_EQ(shownTitles(page), std::vector<std::string>{"Second"});
    testing::pump();
    // After the reload index 0 is "Second", so the same index now completes the other flower.
    page.tileAt(0).completeButton().clicked();
    EXPECT_EQ(data_.intColumn("flowers", *second.id, "is_completed"), 1);
    EXPECT_TRUE(page.flowers().empty());
    EXPECT_EQ(page.shownBody(), static_cast<const Gtk::Widget*>(&page.emptyLabel()));
    navigator_.pop();
  }
}

TEST_F(FlowerListPageTest, DeletingAsksFirstBySwipeActionOrDeleteKey) {
  const std::vector<std::pair<const char*, std::function<void(FlowerListPage&)>>> starts = {
      {"swipe action", [](FlowerListPage& page) { page.rowAt(0).actionButton().clicked(); }},
      {"Delete key",
       [this](FlowerListPage& page) {
         // The window has to be active for the grabbed focus to count. The key then goes to a
         // button inside the row, so it must work from a control and not only from the row itself.
         testing::activateWindow(window_);
         page.tileAt(0).editButton().grab_focus();
         testing::sendKey(page.tileAt(0).editButton(), GDK_KEY_Delete);
       }},
  };
  for (const auto& [name, start] : starts) {
    SCOPED_TRACE(name);
    // The quotes in the title check that it is put into the question unchanged, inside the
    // question's own quotes.
    const Flower doomed = flower("Old \"notes\"", localTime(2025, 3, 12));
    const Flower kept = flower("Keep me", localTime(2025, 3, 12));
    // Read after both insertions, so deleting one flower must lower it by exactly one.
    const std::int64_t gardenFlowers = data_.intColumn("gardens", *writing_.id, "flowers");
    FlowerListPage& page = open(true);
    start(page);
    ModalLayer* dialog = OverlayHost::of(page).topModal();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(
        findDescendant<Gtk::Label>(
            *dialog,
            [](Gtk::Label& l) { return l.get_text() == "Delete \"Old \"notes\"\"? This cannot be undone."; }),
        nullptr);
    dialogButton(page, "Delete").clicked();
    EXPECT_EQ(data_.count("flowers", "id = ?", {*doomed.id}), 0);
    EXPECT_EQ(data_.intColumn("gardens", *writing_.id, "flowers"), gardenFlowers - 1);
    EXPECT_EQ(titles(page), std::vector<std::string>{"Keep me"});
    // A leftover "Keep me" would stand first in the second pass, and the start action on row 0
    // would then hit the wrong flower.
    repository().deleteFlower(*kept.id);
    navigator_.pop();
  }
}

TEST_F(FlowerListPageTest, EveryCancelPathChangesNothing) {
  flower("Draft", localTime(2025, 3, 12));
  flower("Review", localTime(2025, 3, 12));
  const std::vector<std::pair<const char*, std::function<void(FlowerListPage&)>>> cancels = {
      {"Cancel in the delete dialog",
       [this](FlowerListPage& page) {
         page.rowAt(0).actionButton().clicked();
         dialogButton(page, "Cancel").clicked();
       }},
      {"delete dialog dismissed",
       [](FlowerListPage& page) {
         page.rowAt(1).actionButton().clicked();
         OverlayHost::of(page).topModal()->dismiss();
       }},
      {"edit page closed with back",
       [this](FlowerListPage& page) {
         page.tileAt(0).editButton().clicked();
         FlowerEditPage& edit = editPage();
         // A real edit is left in the field, so the check shows that closing discards it and not
         // merely that nothing was typed.
         edit.titleField().set_text("Changed but not saved");
         edit.titleBar().backButton().clicked();
       }},
      {"edit page closed with Escape",
       [this](FlowerListPage& page) {
         page.tileAt(1).editButton().clicked();
         FlowerEditPage& edit = editPage();
         edit.estimateDropDown().signalChosen().emit("7");
         testing::sendKey(edit.titleField(), GDK_KEY_Escape);
       }},
      {"add page closed with back",
       [this](FlowerListPage& page) {
         page.addButton().clicked();
         FlowerEditPage& edit = editPage();
         edit.titleField().set_text("Never added");
         edit.titleBar().backButton().clicked();
       }},
      {"swipe opened and closed again",
       [](FlowerListPage& page) {
         page.rowAt(0).open();
         // ASSERT_TRUE leaves only this lambda, not the test. Waiting for some revealed width
         // makes sure the row really opened before it is closed.
         ASSERT_TRUE(runUntil([&] { return page.rowAt(0).revealedWidth() > 0; }));
         page.rowAt(0).close();
         ASSERT_TRUE(runUntil([&] { return !page.rowAt(0).isOpen(); }));
         testing::pump(100);
       }},
  };
  // One page serves all the cancel paths, so state left behind by one of them would show up in the
  // next.
  FlowerListPage& page = open(true);
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    const std::string before = snapshot();
    cancel(page);
    // The page must be back on top with the transition over, because the next path clicks on it at
    // once.
    ASSERT_TRUE(runUntil([&] { return &navigator_.topPage() == &page && !navigator_.transitioning(); }));
    testing::pump();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Draft", "Review"}));
  }
  EXPECT_TRUE(sentEvents().empty());
}

TEST_F(FlowerListPageTest, AddingStoresTheFlowerSendsTheEventAndListsItOnlyWhenItBelongsThere) {
  struct Case {
    const char* title;
    FlowerDateChoice date;
    const char* estimate;
    bool listed;
    bool hasEstimate;
  };
  // An estimate of 1 counts as no estimate in the event, while 2 and 3 count as one. Only the
  // flower dated today may appear on the open Today list.
  const Case cases[] = {
      {"Plan the week", FlowerDateChoice::today, "1", true, false},
      {"Call the printer", FlowerDateChoice::tomorrow, "3", false, true},
      {"Someday maybe", FlowerDateChoice::noDate, "2", false, true},
  };
  FlowerListPage& page = open(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    page.addButton().clicked();
    FlowerEditPage& edit = editPage();
    ASSERT_NE(edit.gardenDropDown(), nullptr) << "all gardens are offered";
    edit.titleField().set_text(c.title);
    edit.pickDate();
    // The date sheet is the top modal over the edit page. Clicking the row of the wanted choice
    // stands for the user's pick.
    findDescendant<FlowerDateSheet>(*OverlayHost::of(edit).topModal())->row(c.date).clicked();
    edit.estimateDropDown().signalChosen().emit(c.estimate);
    edit.saveButton().clicked();
    ASSERT_TRUE(runUntil([&] { return &navigator_.topPage() == &page; }));

    EXPECT_EQ(data_.count("flowers", "title = ?", {std::string(c.title)}), 1) << "stored";
    const auto shown = titles(page);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), c.title) != shown.end(), c.listed);
  }
  // Read once after the three saves. Events arrive in the order of saving, so events[i] belongs to
  // cases[i].
  const auto events = sentEvents();
  ASSERT_EQ(events.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]["name"], "flower_created");
    EXPECT_EQ(events[i]["params"]["source"], "flower_list");
    EXPECT_EQ(events[i]["params"]["has_estimate"], cases[i].hasEstimate ? 1 : 0);
  }
}

TEST_F(FlowerListPageTest, EditingStoresTheChangeAndReloads) {
  const Flower draft = flower("Draft", localTime(2025, 3, 12));
  flower("Review", localTime(2025, 3, 12));
  FlowerListPage& page = open(true);
  page.tileAt(0).editButton().clicked();
  FlowerEditPage& edit = editPage();
  EXPECT_EQ(edit.titleField().get_text(), "Draft");
  edit.titleField().set_text("Draft, second pass");
  edit.estimateDropDown().signalChosen().emit("5");
  edit.saveButton().clicked();
  ASSERT_TRUE(runUntil([&] { return &navigator_.topPage() == &page; }));
  EXPECT_EQ(data_.intColumn("flowers", *draft.id, "estimated_pomodoros"), 5);
  // The edited flower keeps its first place: changing title and estimate does not move it.
  EXPECT_EQ(shownTitles(page), (std::vector<std::string>{"Draft, second pass", "Review"}));
  EXPECT_EQ(page.tileAt(0).detailLabel().get_text(), "Writing · 0/5 pomodoros");
  EXPECT_TRUE(sentEvents().empty()) << "no creation event for an edit";
}

TEST_F(FlowerListPageTest, FocusStartsOnTheFlowerAndTheListReloadsWhenTheFocusPageCloses) {
  // With an estimate of 1, the single session recorded below is enough to complete the flower and
  // take it off the list.
  const Flower draft = flower("Draft", localTime(2025, 3, 12), &writing_, 1);
  FlowerListPage& page = open(true);
  page.tileAt(0).focusButton().clicked();
  ASSERT_EQ(focusRequests_.size(), 1u);
  EXPECT_EQ(focusRequests_[0].flowerId, draft.id);
  EXPECT_EQ(focusRequests_[0].gardenId, *writing_.id);

  // The interval completes the flower while the focus page is up.
  repository().recordSession(data_.clock.now(), 25, draft.id, writing_.id, data_.clock.now() - minutes(25));
  EXPECT_EQ(page.flowers().size(), 1u) << "the page does not listen to the repository";
  // Plays the part of the focus page closing. Only this call makes the list load again and drop
  // the completed flower.
  focusRequests_[0].done();
  EXPECT_TRUE(page.flowers().empty());

  // A focus page that closes after the list has gone reloads nothing.
  flower("Next", localTime(2025, 3, 12));
  FlowerListPage& again = open(true);
  again.tileAt(0).focusButton().clicked();
  navigator_.pop();
  // Two list pages were on the stack, and the second pop has to wait until the first has left one.
  ASSERT_TRUE(runUntil([&] { return navigator_.depth() == 1u; }));
  navigator_.pop();
  testing::pump();
  // There is no expectation after this, as the call itself is the check: the stored callback has
  // outlived its page and must cope with that.
  focusRequests_.back().done();
}

TEST_F(FlowerListPageTest, ReorderingWritesTheNewOrderOnce) {
  const Flower a = flower("A", localTime(2025, 3, 12));
  const Flower b = flower("B", localTime(2025, 3, 12));
  const Flower c = flower("C", localTime(2025, 3, 12));
  // A flower of another day keeps its place.
  const Flower other = flower("Tomorrow", localTime(2025, 3, 13));
  FlowerListPage& page = open(true);
  testing::activateWindow(window_);
  // Taken after the insertions, so the difference below counts only the writes caused by the key.
  const int revision = repository().revision().value();

  Gtk::Widget& handle = page.tileAt(0).dragHandle();
  handle.grab_focus();
  // Down on the handle of "A" moves it one place, turning A, B, C into B, A, C. The stored
  // positions become 0, 1 and 2, and tomorrow's flower stays at 3 although this list does not show
  // it.
  testing::sendKey(handle, GDK_KEY_Down);
  EXPECT_EQ(repository().revision().value(), revision + 1) << "one write";
  EXPECT_EQ(titles(page), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(shownTitles(page), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(data_.intColumn("flowers", *b.id, "sort_order"), 0);
  EXPECT_EQ(data_.intColumn("flowers", *a.id, "sort_order"), 1);
  EXPECT_EQ(data_.intColumn("flowers", *c.id, "sort_order"), 2);
  EXPECT_EQ(data_.intColumn("flowers", *other.id, "sort_order"), 3);

  // The rows act on the flowers where they now stand.
  page.tileAt(0).completeButton().clicked();
  EXPECT_EQ(data_.intColumn("flowers", *b.id, "is_completed"), 1);
  EXPECT_EQ(titles(page), (std::vector<std::string>{"A", "C"}));
}

TEST_F(FlowerListPageTest, LongTitlesAndGardenNamesDoNotWidenThePage) {
  auto naturalWidth = [&](const std::string& title, const std::string& garden) {
    // Clearing the flowers first makes the new one tile 0. Gardens from an earlier call stay,
    // which does not affect the row measured here.
    for (const Flower& old : repository().getAllFlowers()) repository().deleteFlower(*old.id);
    const Garden planted = plant(garden);
    flower(title, localTime(2025, 3, 12), &planted);
    FlowerListPage& page = open(true);
    int minimum = 0;
    int natural = 0;
    page.get_preferred_width(minimum, natural);
    // Must be read before the pop, while the tile and its layout still exist.
    const bool ellipsized = page.tileAt(0).titleLabel().get_layout()->is_ellipsized();
    navigator_.pop();
    testing::pump();
    return std::make_pair(natural, ellipsized);
  };
  const auto plain = naturalWidth("Draft", "Writing");
  EXPECT_FALSE(plain.second);
  // Two hundred wide letters exceed the 560 pixel window by far, and the emoji and Chinese text
  // add glyphs that may come from other fonts.
  const std::string longTitle = std::string(200, 'M') + " 🐝🌼🍯 写一份很长很长的项目提案，包含所有的细节";
  const std::string longGarden = "花园" + std::string(220, 'G') + " 🌻";
  const auto wide = naturalWidth(longTitle, longGarden);
  // Exactly equal, not just close: the page's natural width must not depend on the text at all.
  EXPECT_EQ(wide.first, plain.first);
  EXPECT_TRUE(wide.second) << "cut with an ellipsis";
}

TEST_F(FlowerListPageTest, EscapeAndBackCloseThePage) {
  for (bool escape : {true, false}) {
    FlowerListPage& page = open(true);
    if (escape) {
      testing::activateWindow(window_);
      // The key is sent to a focused button, so Escape has to find its way from there to the page.
      page.addButton().grab_focus();
      testing::sendKey(page.addButton(), GDK_KEY_Escape);
    } else {
      page.titleBar().backButton().clicked();
    }
    // The home widget is not counted, so closing the only page gives a depth of 0.
    EXPECT_EQ(navigator_.depth(), 0u);
  }
}

TEST_F(FlowerListPageTest, TabReachesEveryControlOfEveryRow) {
  flower("Draft", localTime(2025, 3, 12));
  // A second row makes Tab prove that it moves on from the first row instead of circling within
  // it.
  flower("Review", localTime(2025, 3, 12));
  FlowerListPage& page = open(true);
  EXPECT_EQ(testing::missedByTab(window_, page), "");
}

TEST_F(FlowerListPageTest, AFailingLoadKeepsTheProgressAndAFailingActionDoesNotReload) {
  flower("Draft", localTime(2025, 3, 12));
  flower("Review", localTime(2025, 3, 12));
  // The lambda below holds this by reference, so flipping it makes the same repository fail or
  // recover while a page is using it.
  bool failing = true;
  // Works on the fixture's database through a provider that is asked again for later operations.
  // What this repository stores can therefore be checked through data_, which never fails here.
  GardenRepository unreliable(
      [&] {
        if (failing) throw std::runtime_error("disk I/O error");
        return data_.database.db();
      },
      [] { return std::string("device-1"); }, data_.clock, data_.debug);
  auto services = [&] {
    return FlowerListPageServices{unreliable, analytics_, data_.clock,
                                  [](Gtk::Widget&, const Flower&, std::function<void()>) {}};
  };

  auto broken = std::make_unique<FlowerListPage>(true, services());
  FlowerListPage& first = *broken;
  navigator_.push(std::move(broken), {}, PageTransition::none());
  testing::pump();
  // The exception must not escape from the page. It stays in its loading state and does not claim
  // that there are no flowers.
  EXPECT_TRUE(first.loading());
  EXPECT_EQ(first.shownBody(), static_cast<const Gtk::Widget*>(&first.progress()));
  navigator_.pop();

  failing = false;
  auto page = std::make_unique<FlowerListPage>(true, services());
  FlowerListPage& shown = *page;
  navigator_.push(std::move(page), {}, PageTransition::none());
  testing::pump();
  ASSERT_EQ(shown.list().size(), 2u);
  // The list has loaded by now, so only the action that follows meets the error. Both rows must
  // stay and nothing may be stored.
  failing = true;
  shown.tileAt(0).completeButton().clicked();
  EXPECT_EQ(titles(shown), (std::vector<std::string>{"Draft", "Review"}));
  EXPECT_EQ(shown.list().size(), 2u);
  EXPECT_EQ(data_.count("flowers", "is_completed = 1"), 0);
  failing = false;
  // The same page and button work again once the database answers, so the failed attempt has left
  // nothing blocked.
  shown.tileAt(0).completeButton().clicked();
  EXPECT_EQ(titles(shown), std::vector<std::string>{"Review"});
}

}  // namespace
}  // namespace melliwax
