// The planting and editing form on real widgets: what Save returns, what it refuses, the back
// paths, the preview and the layout with long names.
#include "pages/plant_garden_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::runUntil;

// Pushes the form onto a real navigator and collects what it hands back. A test reads the outcome
// from `results`: no entry while the page is still open, an empty optional after backing out, a
// garden after Save.
class PlantGardenPageTest : public ::testing::Test {
 protected:
  // The 560 pixels given here are the page width that the long-name test expects to find
  // unchanged.
  PlantGardenPageTest() { testing::showInWindow(window, host, 560, 760); }

  // Opens a blank form without an argument and an editing form with one. The navigator owns the
  // page, so the returned reference is good only while the page is on the stack.
  PlantGardenPage& open(std::optional<Garden> garden = std::nullopt) {
    navigator.push(std::make_unique<PlantGardenPage>(std::move(garden)),
                   resultOf<Garden>([this](std::optional<Garden> garden) { results.push_back(garden); }));
    // Clicks and measurements during the slide-in would meet a page that is still moving, so the
    // transition has to end first.
    EXPECT_TRUE(runUntil([this] { return !navigator.transitioning(); }));
    testing::pump();
    return dynamic_cast<PlantGardenPage&>(navigator.topPage());
  }

  // Lets a push or pop finish, so that `results` and the navigator's depth can be checked. A wait
  // that runs out is not reported here; it shows up in the expectations that follow.
  void settle() {
    runUntil([this] { return !navigator.transitioning(); });
    testing::pump();
  }

  // A garden whose fields differ from those of a blank form, so an edit that dropped one of them
  // would be noticed. Its accent 0xFF123456 is deliberately none of the offered colours, and its
  // icon "code" is choice 4.
  static Garden storedGarden() {
    Garden garden;
    garden.id = "garden-1";
    garden.userId = "device-1";
    garden.name = "Thesis";
    garden.accentColor = 0xFF123456;
    garden.icon = GardenIcons::fromKey("code");
    garden.iconColor = 0xFF123456;
    garden.iconBackground = 0x2E123456;
    garden.sessions = 5;
    garden.nectarMinutes = 125;
    garden.flowers = 3;
    garden.createdAt = TimePoint(std::chrono::milliseconds(1700000000000));
    garden.isDefault = true;
    garden.sortOrder = 4;
    return garden;
  }

  // Declared before the navigator, and so destroyed after it, because the result callback writes
  // here.
  std::vector<std::optional<Garden>> results;
  Gtk::Window window;
  Gtk::Label root{"garden page"};
  // Navigator and host each take a reference to the member declared above them, so this order has
  // to stay.
  Navigator navigator{root};
  OverlayHost host{navigator};
};

TEST_F(PlantGardenPageTest, BlankNamesAreRefusedWithTheMessageAndOthersAreReturnedTrimmed) {
  struct Case {
    const char* typed;
    bool byEnter;  // Enter in the field instead of the Save button
    // Empty when the name must be refused, otherwise the name after trimming.
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"", false, std::nullopt},
      {"   ", true, std::nullopt},
      {" \t\u3000 ", false, std::nullopt},  // an ideographic space is white space too
      {"  Deep Work  ", false, "Deep Work"},
      {"\u3000深度工作 ", true, "深度工作"},
      {"Inner  spaces stay", true, "Inner  spaces stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    results.clear();
    PlantGardenPage& page = open();
    EXPECT_FALSE(page.nameError().get_visible()) << "nothing is validated before Save";
    page.nameField().set_text(c.typed);
    // Both ways have to run the same validation. The key press needs the focus in the field first.
    if (c.byEnter) {
      page.nameField().grab_focus();
      testing::sendKey(page.nameField(), GDK_KEY_Return);
    } else {
      page.saveButton().clicked();
    }
    settle();
    if (!c.stored) {
      // A refused Save does not pop the page, so the result callback has not run at all, not even
      // with an empty result.
      EXPECT_TRUE(results.empty());
      EXPECT_EQ(navigator.depth(), 1u) << "the page stays open";
      EXPECT_TRUE(page.nameError().get_visible());
      EXPECT_EQ(page.nameError().get_text(), "Please enter a garden name");
      // The refused form is still on the stack and must go before the next row opens its own.
      // Backing out adds an empty result, which the clear at the top of the loop drops.
      page.backButton().clicked();
      settle();
      continue;
    }
    // Fatal checks, because the lines below index and dereference the result.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->name, *c.stored);
    EXPECT_EQ(navigator.depth(), 0u);
  }
}

TEST_F(PlantGardenPageTest, AnUntouchedFormGivesTheDefaultColoursAndIcon) {
  PlantGardenPage& page = open();
  EXPECT_EQ(page.title().get_text(), "Plant New Garden");
  EXPECT_TRUE(page.colorChoice(0).selected());
  EXPECT_TRUE(page.iconChoice(0).selected());
  page.nameField().set_text("Reading");
  page.saveButton().clicked();
  settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  const Garden& garden = *results[0];
  EXPECT_EQ(garden.accentColor, 0xFFF2C94Cu);
  EXPECT_EQ(garden.iconColor, 0xFFF2C94Cu);
  // The background is the accent with its top byte replaced: 0xFFF2C94C keeps F2C94C and becomes
  // 0x2EF2C94C.
  EXPECT_EQ(garden.iconBackground, 0x2EF2C94Cu);
  EXPECT_EQ(GardenIcons::keyOf(garden.icon), "mail_outline");
  // The form fills in name, colours and icon; identity, owner, date and counters come back as
  // defaults.
  EXPECT_FALSE(garden.id);
  EXPECT_EQ(garden.userId, "");
  EXPECT_FALSE(garden.isDefault);
  EXPECT_FALSE(garden.createdAt);
  EXPECT_EQ(std::make_tuple(garden.sessions, garden.nectarMinutes, garden.flowers, garden.sortOrder),
            std::make_tuple(0, 0, 0, 0));
}

TEST_F(PlantGardenPageTest, TheChosenAccentColoursTheIconAndItsBackground) {
  struct Case {
    std::size_t color;
    std::size_t icon;
    std::uint32_t accent;
    std::uint32_t background;
    const char* key;
  };
  // Icons are counted from 0 in rows of six, so 6 opens the second row and 17 ends the third.
  const Case cases[] = {
      {2, 4, 0xFF2F6B4F, 0x2E2F6B4F, "code"},                  // forest green
      {1, 17, 0xFFF4A261, 0x2EF4A261, "extension_outlined"},   // the last icon
      {3, 6, 0xFF8D6E63, 0x2E8D6E63, "table_chart_outlined"},  // first of the second row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    results.clear();
    PlantGardenPage& page = open();
    page.nameField().set_text("Garden");
    page.colorChoice(c.color).clicked();
    page.iconChoice(c.icon).clicked();
    EXPECT_TRUE(page.colorChoice(c.color).selected());
    // Choice 0 is preselected on a blank form, so this also proves that a new choice clears the
    // old one.
    EXPECT_FALSE(page.colorChoice(0).selected());
    EXPECT_TRUE(page.iconChoice(c.icon).selected());
    EXPECT_FALSE(page.iconChoice(0).selected());
    // Checked before Save: the preview has to change on the click itself.
    EXPECT_EQ(page.previewIcon().iconColor(), c.accent) << "the preview follows every choice";
    EXPECT_EQ(page.previewIcon().background(), c.background);
    EXPECT_EQ(GardenIcons::keyOf(page.previewIcon().icon()), c.key);
    page.saveButton().clicked();
    settle();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->accentColor, c.accent);
    EXPECT_EQ(results[0]->iconColor, c.accent);
    EXPECT_EQ(results[0]->iconBackground, c.background);
    EXPECT_EQ(GardenIcons::keyOf(results[0]->icon), c.key);
  }
}

TEST_F(PlantGardenPageTest, EditingChangesOnlyNameColoursAndIcon) {
  const Garden stored = storedGarden();
  PlantGardenPage& page = open(stored);
  EXPECT_EQ(page.title().get_text(), "Edit Garden");
  EXPECT_EQ(page.nameField().get_text(), "Thesis");
  // A blank form preselects colour 0, but here that would misreport the stored accent, so nothing
  // may be selected.
  for (std::size_t i = 0; i < PlantGardenPage::kAccentColors.size(); ++i) {
    EXPECT_FALSE(page.colorChoice(i).selected()) << "an accent outside the four selects none";
  }
  EXPECT_TRUE(page.iconChoice(4).selected());
  page.nameField().set_text(" Thesis, final ");
  page.colorChoice(3).clicked();
  page.saveButton().clicked();
  settle();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  // Starting from a full copy makes the final comparison cover the untouched fields too, such as
  // the 5 sessions and sort order 4.
  Garden expected = stored;
  // The form does not hand the owner back, even when the garden it was given had one.
  expected.userId = "";
  expected.name = "Thesis, final";
  expected.accentColor = expected.iconColor = 0xFF8D6E63;
  expected.iconBackground = 0x2E8D6E63;
  EXPECT_EQ(*results[0], expected);
}

TEST_F(PlantGardenPageTest, BackingOutNeverReturnsAGardenEvenAfterEdits) {
  enum class Way { backArrow, escape };
  for (const Way way : {Way::backArrow, Way::escape}) {
    for (const bool editing : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(way)) + (editing ? " editing" : " new"));
      results.clear();
      PlantGardenPage& page = open(editing ? std::optional<Garden>(storedGarden()) : std::nullopt);
      page.nameField().set_text("Changed");
      page.colorChoice(2).clicked();
      page.iconChoice(9).clicked();
      if (way == Way::backArrow) {
        page.backButton().clicked();
      } else {
        // With the focus in the text field, Escape has to get past the entry to close the page.
        page.nameField().grab_focus();
        testing::sendKey(page.nameField(), GDK_KEY_Escape);
      }
      settle();
      // Backing out reports once with an empty result, unlike a refused Save, which reports
      // nothing.
      ASSERT_EQ(results.size(), 1u);
      EXPECT_FALSE(results[0]);
      EXPECT_EQ(navigator.depth(), 0u);
    }
  }
}

TEST_F(PlantGardenPageTest, ThePreviewFollowsTheNameAndReadsGardenNameInBothLanguagesWhileEmpty) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  PlantGardenPage& page = open();
  EXPECT_EQ(page.title().get_text(), "新建花园");
  EXPECT_EQ(page.previewName().get_text(), "Garden Name");
  page.nameField().set_text("  蜂巢 ");
  // The preview trims like Save does, so a name of blanks alone counts as empty and brings the
  // fallback text back.
  EXPECT_EQ(page.previewName().get_text(), "蜂巢");
  page.nameField().set_text("   ");
  EXPECT_EQ(page.previewName().get_text(), "Garden Name");
  page.saveButton().clicked();
  EXPECT_EQ(page.nameError().get_text(), "请输入花园名称");
  // Switched while the error is showing, so the message must be translated again and not just kept
  // as the text first set.
  AppLocalizations::setActive(AppLanguage::english);
  EXPECT_EQ(page.title().get_text(), "Plant New Garden") << "a change of language relabels the page";
  EXPECT_EQ(page.nameError().get_text(), "Please enter a garden name");
}

TEST_F(PlantGardenPageTest, LongNamesDoNotWidenThePage) {
  PlantGardenPage& page = open();
  int minimum = 0;
  int natural = 0;
  // The widths of the empty form are the reference; every long name must leave both of them
  // exactly as they were.
  page.get_preferred_width(minimum, natural);
  std::string emoji;
  for (int i = 0; i < 60; ++i) emoji += "🐝🌻";
  std::string cjk;
  for (int i = 0; i < 70; ++i) cjk += "蜂蜜花园";
  // Wide Latin letters, 120 emoji and 280 Chinese characters: three texts without a space at which
  // a line could break.
  for (const std::string& name : {std::string(220, 'W'), emoji, cjk}) {
    SCOPED_TRACE(name.substr(0, 8));
    page.nameField().set_text(name);
    testing::pump();
    int longMinimum = 0;
    int longNatural = 0;
    page.get_preferred_width(longMinimum, longNatural);
    EXPECT_EQ(longMinimum, minimum);
    EXPECT_EQ(longNatural, natural);
    EXPECT_LE(page.previewName().get_allocated_width(), page.get_allocated_width());
    EXPECT_EQ(page.get_allocated_width(), 560);
  }
}

TEST_F(PlantGardenPageTest, IconsSitInThreeRowsOfSixWithCellsBetween28And48) {
  for (const int width : {360, 560, 1200}) {
    SCOPED_TRACE(width);
    window.resize(width, 760);
    PlantGardenPage& page = open();
    // The resize is only a request; the cells can be measured once the page has really been given
    // the new width.
    runUntil([&] { return page.get_allocated_width() == width; });
    testing::pump(200);
    const int size = page.iconChoice(0).size();
    EXPECT_GE(size, 28);
    EXPECT_LE(size, 48);
    // Ties the size on screen to the static formula, fed with the width the icon grid was really
    // given.
    EXPECT_EQ(size, PlantGardenPage::iconCellSize(page.iconChoice(0).get_parent()->get_allocated_width()));
    for (std::size_t i = 0; i < 18; ++i) {
      EXPECT_EQ(page.iconChoice(i).size(), size);
      const int y = page.iconChoice(i).get_allocation().get_y();
      // Integer division finds the first icon of the row: for 13, 13 / 6 * 6 is 12. Icon i - 6,
      // here 7, sits directly above.
      EXPECT_EQ(y, page.iconChoice(i / 6 * 6).get_allocation().get_y()) << i << " shares its row";
      if (i >= 6) {
        EXPECT_GT(y, page.iconChoice(i - 6).get_allocation().get_y()) << i;
      }
    }
    // The outer two widths hit the limits of 28 and 48, and 250 falls between them at 35.
    EXPECT_EQ(PlantGardenPage::iconCellSize(100), 28);
    EXPECT_EQ(PlantGardenPage::iconCellSize(250), 35);
    EXPECT_EQ(PlantGardenPage::iconCellSize(2000), 48);
    page.backButton().clicked();
    settle();
  }
}

TEST_F(PlantGardenPageTest, TabReachesEveryControl) {
  PlantGardenPage& page = open();
  // The helper returns a description of the controls Tab did not reach, so an empty string means
  // none was missed.
  EXPECT_EQ(testing::missedByTab(window, page), "");
}

TEST_F(PlantGardenPageTest, EveryIconOnlyControlHasAName) {
  PlantGardenPage& page = open();
  EXPECT_EQ(accessibleName(page.backButton()), "Back");
  EXPECT_EQ(accessibleName(page.colorChoice(2)), "Forest green");
  // The expected name is the icon's key, mail_outline, with the underscore read as a space.
  EXPECT_EQ(accessibleName(page.iconChoice(0)), "mail outline");
  for (std::size_t i = 0; i < 18; ++i) EXPECT_FALSE(accessibleName(page.iconChoice(i)).empty()) << i;
  EXPECT_EQ(page.backButton().get_tooltip_text(), "Back");
}

}  // namespace
}  // namespace melliwax
