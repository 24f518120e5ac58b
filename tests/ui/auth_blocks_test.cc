// The blocks of the account pages on real widgets: the legal notice's split and its links, the
// text field's Enter, eye and error, the submit button's busy face, the banner, the scaffold.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "registry/plugin_registry.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/auth_error_banner.h"
#include "widgets/auth_legal_notice.h"
#include "widgets/auth_page_scaffold.h"
#include "widgets/auth_submit_button.h"
#include "widgets/auth_text_field.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::FakeUrlLauncher;

// A part with an empty second value is plain text; otherwise that value is the link target.
struct SplitCase {
  const char* name;
  std::string sentence;
  std::vector<LegalNoticePart> parts;
};

// In "Read Terms and Privacy." the words start at 5 and 15, so the text before 5 becomes plain,
// "Terms" a link, and the search goes on behind it. The position in the sentence decides, not the
// order of the link list. No empty parts appear at the start, at the end or between links, so an
// empty sentence gives no parts at all.
TEST(AuthLegalNoticeTest, TheSentenceSplitsAtTheEarliestLinkWordEachTime) {
  const std::vector<LegalNoticeLink> links{{"Terms", "t"}, {"Privacy", "p"}};
  const SplitCase cases[] = {
      {"both",
       "Read Terms and Privacy.",
       {{"Read ", {}}, {"Terms", "t"}, {" and ", {}}, {"Privacy", "p"}, {".", {}}}},
      {"the later word first", "Privacy, then Terms", {{"Privacy", "p"}, {", then ", {}}, {"Terms", "t"}}},
      {"a word twice", "Terms Terms", {{"Terms", "t"}, {" ", {}}, {"Terms", "t"}}},
      {"no word", "Nothing to open", {{"Nothing to open", {}}}},
      {"empty", "", {}},
      {"Chinese brackets",
       "同意《Terms》和《Privacy》。",
       {{"同意《", {}}, {"Terms", "t"}, {"》和《", {}}, {"Privacy", "p"}, {"》。", {}}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitLegalNotice(c.sentence, links), c.parts);
  }
}

// Where the middle of `word` is drawn in `label`, in the label's coordinates.
std::pair<double, double> centreOf(Gtk::Label& label, const std::string& word) {
  const auto layout = label.get_layout();
  // Both find and index_to_pos count bytes, so the offset also holds for Chinese, where one
  // character takes three bytes.
  const std::string text = layout->get_text();
  const auto index = text.find(word);
  // Does not stop the function, because gtest's fatal assertions need one that returns void.
  EXPECT_NE(index, std::string::npos) << word;
  const Pango::Rectangle start = layout->index_to_pos(static_cast<int>(index));
  // The last byte of the word lies within its last character, whose rectangle is wanted: the four
  // characters of "使用条款" take 12 bytes, so this is index + 11.
  const Pango::Rectangle end = layout->index_to_pos(static_cast<int>(index + word.size() - 1));
  int x = 0;
  int y = 0;
  // These offsets, like the allocation, are relative to the surrounding window; subtracting the
  // allocation below makes them relative to the label.
  label.get_layout_offsets(x, y);
  const Gtk::Allocation area = label.get_allocation();
  // Halfway between the left edge of the first character and the right edge of the last, in
  // pixels. With a start of 10240 and a last character at 40960 that is 10240 wide, (10240 +
  // 51200) / 2 / 1024 = 30. The height comes from the first character, so the word must not be
  // broken across two lines.
  const double midX = (start.get_x() + end.get_x() + end.get_width()) / 2.0 / PANGO_SCALE;
  const double midY = (start.get_y() + start.get_height() / 2.0) / PANGO_SCALE;
  return {x - area.get_x() + midX, y - area.get_y() + midY};
}

// One pointer for the whole program, so its clicks never come close enough in time to count
// as a double click.
testing::Pointer& pointer() {
  // Created at the first call and not at program start, when GTK may not be initialized yet.
  static testing::Pointer shared;
  return shared;
}

// The word must occur in the sentence of its language, as the click position is looked up from it;
// opened is the address expected from that click.
struct LinkCase {
  AppLanguage language;
  const char* sentence;
  const char* word;
  const char* opened;
};

TEST(AuthLegalNoticeTest, ClickingALinkWordOpensItsWebsitePageInTheBrowser) {
  // The base address ends in a slash here and has none in the failure test below; both must lead
  // to a single slash before the page name.
  setenv("MELLIWAX_WEBSITE_URL", "https://melliwax.example/", 1);
  const LinkCase cases[] = {
      {AppLanguage::english, "By signing up, you agree to our Terms of Use and Privacy Policy.",
       "Terms of Use", "https://melliwax.example/terms"},
      {AppLanguage::english, "By signing up, you agree to our Terms of Use and Privacy Policy.",
       "Privacy Policy", "https://melliwax.example/privacy"},
      {AppLanguage::chinese, "注册即表示你已阅读并同意《使用条款》和《隐私政策》。", "使用条款",
       "https://melliwax.example/terms"},
      {AppLanguage::chinese, "注册即表示你已阅读并同意《使用条款》和《隐私政策》。", "隐私政策",
       "https://melliwax.example/privacy"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.word);
    // Set before the notice is created, so its first text is already in this language. It is
    // undone at the end of each round.
    testing::ScopedLanguage language(c.language);
    std::vector<std::string> opened;
    // The list is local to the round, so every round needs a launcher that writes to its own list.
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<FakeUrlLauncher>(FakeUrlLauncher::Behaviour::opens, opened));
    AuthLegalNotice notice;
    OverlayHost host(notice);
    Gtk::Window window;
    testing::showInWindow(window, host, 420, 200);
    EXPECT_EQ(notice.get_text(), c.sentence);
    // Assistive tools must get the plain sentence, without any trace of the links in it.
    EXPECT_EQ(accessibleName(notice), c.sentence);

    // The position is known only after the window has given the label its size, so this comes
    // after showInWindow.
    const auto [x, y] = centreOf(notice, c.word);
    pointer().click(notice, x, y);
    testing::pump();
    EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    // The message at the bottom is for failures; a link that opened must not show one.
    EXPECT_EQ(host.currentSnackbar(), nullptr);
  }
  // Keeps the setting from leaking into later tests.
  unsetenv("MELLIWAX_WEBSITE_URL");
}

TEST(AuthLegalNoticeTest, ALinkThatCannotOpenSaysSoAtTheBottom) {
  setenv("MELLIWAX_WEBSITE_URL", "https://melliwax.example", 1);
  std::vector<std::string> opened;
  // This launcher still records the address before reporting failure, so the test can tell a
  // failed opening from a click that missed the word.
  plugins::PluginRegistry::instance().setUrlLauncher(
      std::make_unique<FakeUrlLauncher>(FakeUrlLauncher::Behaviour::reportsFailure, opened));
  AuthLegalNotice notice;
  OverlayHost host(notice);
  Gtk::Window window;
  testing::showInWindow(window, host, 420, 200);
  const auto [x, y] = centreOf(notice, "Privacy Policy");
  pointer().click(notice, x, y);
  testing::pump();
  // Both assertions stop the test, since the message and the recorded address are read right after
  // them.
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_NE(host.currentSnackbar(), nullptr);
  EXPECT_EQ(host.currentSnackbar()->text(), "Unable to open the website. Please try again later.");
  EXPECT_EQ(opened.front(), "https://melliwax.example/privacy");
  unsetenv("MELLIWAX_WEBSITE_URL");
}

// Three fields linked first to second to third, the chain along which Enter moves. The third has
// no next field.
class AuthTextFieldTest : public ::testing::Test {
 protected:
  AuthTextFieldTest() {
    for (AuthTextField* field : {&first, &second, &third}) box.pack_start(*field, false, false);
    first.setLabel("First");
    second.setLabel("Second");
    third.setLabel("Third");
    first.setNextField(&second);
    second.setNextField(&third);
    testing::showInWindow(window, box, 420, 400);
    // GTK gives a widget the input focus only in an active window, so without this the has_focus
    // checks would fail.
    testing::activateWindow(window);
  }

  Gtk::Window window;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
  AuthTextField first{AppIcons::emailOutlined, Gtk::INPUT_PURPOSE_EMAIL};
  AuthTextField second{AppIcons::lockOutline};
  AuthTextField third{AppIcons::lockOutline};
};

TEST_F(AuthTextFieldTest, EnterRunsTheSubmitActionOrMovesToTheNextShownField) {
  first.focusInput();
  testing::sendKey(first.entry(), GDK_KEY_Return);
  EXPECT_TRUE(second.entry().has_focus());

  // The first field still points to the second, so reaching the third means following the hidden
  // field's own link.
  second.hide();
  first.focusInput();
  testing::sendKey(first.entry(), GDK_KEY_Return);
  EXPECT_TRUE(third.entry().has_focus()) << "a hidden field is passed over";

  int submitted = 0;
  third.setInputAction(AuthTextField::InputAction::done);
  testing::sendKey(third.entry(), GDK_KEY_Return);
  EXPECT_TRUE(third.entry().has_focus()) << "done without a submit action stays";
  third.setSubmitAction([&] { ++submitted; });
  testing::sendKey(third.entry(), GDK_KEY_Return);
  // Exactly one: the Enter pressed before the action was set must not be made up for later.
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(first.entry().get_input_purpose(), Gtk::INPUT_PURPOSE_EMAIL);
  EXPECT_EQ(accessibleName(first.entry()), "First");
}

TEST_F(AuthTextFieldTest, HiddenTextShowsDotsAndTheEyeComesOnlyWithAVisibilityAction) {
  EXPECT_FALSE(second.eyeButton().get_visible());
  // The test owns this state, as a page would. The field does not flip by itself; its eye merely
  // runs the action, which tells the field what to show.
  bool hidden = true;
  second.setHidden(hidden);
  // The assignment inside the call flips the value first and passes on the result, so the first
  // click turns true into false and shows the text.
  second.setVisibilityAction([&] { second.setHidden(hidden = !hidden); });
  second.setText("secret");
  EXPECT_TRUE(second.eyeButton().get_visible());
  EXPECT_FALSE(second.entry().get_visibility());
  EXPECT_EQ(second.entry().get_invisible_char(), U'•');
  EXPECT_EQ(second.eyeButton().get_tooltip_text(), "Second");
  // The name says what a click will do, so hidden text gives "Show" and visible text "Hide".
  EXPECT_EQ(accessibleName(second.eyeButton()), "Show Second");
  second.eyeButton().clicked();
  EXPECT_TRUE(second.entry().get_visibility());
  EXPECT_EQ(accessibleName(second.eyeButton()), "Hide Second");
  // Hiding changes how the text is drawn, not the text itself.
  EXPECT_EQ(second.text(), "secret");
}

TEST_F(AuthTextFieldTest, AnErrorShowsUnderTheFieldUntilCleared) {
  EXPECT_FALSE(first.errorLabel().get_visible());
  first.setError("Please enter your email");
  testing::pump();
  EXPECT_TRUE(first.errorLabel().get_visible());
  EXPECT_EQ(first.errorLabel().get_text(), "Please enter your email");
  // Being visible is not enough; after the pump the label must also have been given room under the
  // field.
  EXPECT_GT(first.errorLabel().get_allocated_height(), 0);
  first.setError(std::nullopt);
  EXPECT_FALSE(first.errorLabel().get_visible());
}

// The ring takes the place of the label while busy, and the button must keep its size so the form
// around it does not jump.
TEST(AuthSubmitButtonTest, ABusyButtonIsDisabledShowsTheRingAndIgnoresClicks) {
  int runs = 0;
  AuthSubmitButton button([&] { ++runs; });
  button.setLabel("Sign In");
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
  box.pack_start(button, false, false);
  Gtk::Window window;
  testing::showInWindow(window, box, 420, 100);
  button.clicked();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(button.get_allocated_height(), 48);
  EXPECT_EQ(accessibleName(button), "Sign In");
  // Measured before the busy state, as the reference for the width after it.
  const int width = button.get_allocated_width();

  button.setBusy(true);
  testing::pump();
  EXPECT_FALSE(button.is_sensitive());
  EXPECT_TRUE(button.ring().get_mapped());
  EXPECT_EQ(button.get_allocated_width(), width);
  EXPECT_EQ(button.get_allocated_height(), 48);
  // clicked() emits the signal even on an insensitive button, so being disabled is not enough
  // here: the button itself must hold back the action.
  button.clicked();
  EXPECT_EQ(runs, 1);

  button.setBusy(false);
  testing::pump();
  EXPECT_FALSE(button.ring().get_mapped());
  EXPECT_TRUE(button.is_sensitive());
}

TEST(AuthErrorBannerTest, TheBannerShowsOnlyWithAMessage) {
  AuthErrorBanner banner;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
  box.pack_start(banner, false, false);
  Gtk::Window window;
  testing::showInWindow(window, box, 420, 200);
  // Showing the window must not bring up a banner that has no message.
  EXPECT_FALSE(banner.get_visible());
  banner.setMessage("Incorrect email or password");
  testing::pump();
  // Mapped is stricter than visible: the banner and everything around it must really be on screen.
  EXPECT_TRUE(banner.get_mapped());
  EXPECT_NE(testing::findDescendant<Gtk::Label>(
                banner, [](Gtk::Label& label) { return label.get_text() == "Incorrect email or password"; }),
            nullptr);
  banner.setMessage(std::nullopt);
  EXPECT_FALSE(banner.get_visible());
}

TEST(AuthPageScaffoldTest, TheColumnIsAtMost420WideAndCentredUnderTheBrand) {
  int backs = 0;
  AuthPageScaffold scaffold([&] { ++backs; });
  scaffold.setTitle("Sign In");
  scaffold.setSubtitle("Sign in to sync your hive across devices");
  Gtk::Label inside("body");
  scaffold.body().pack_start(inside, false, false);
  Gtk::Window window;
  // Wider than the column may become, so both the limit and the centring have an effect.
  testing::showInWindow(window, scaffold, 900, 700);
  const Gtk::Allocation card = scaffold.body().get_allocation();
  EXPECT_LE(card.get_width(), AuthPageScaffold::kMaxWidth);
  // Rules out a column that shrank to its content, which the upper limit alone would accept.
  EXPECT_GT(card.get_width(), 300);
  int cardX = 0;
  int cardY = 0;
  scaffold.body().translate_coordinates(scaffold, 0, 0, cardX, cardY);
  // Half of the 900 wide window is 450. A column of 420 would start at 240, and 240 + 210 = 450;
  // the tolerance of 2 allows for rounding.
  EXPECT_NEAR(cardX + card.get_width() / 2.0, 450, 2);
  int brandX = 0;
  int brandY = 0;
  // translate_coordinates is not a const method although it only reads positions, while brand()
  // gives a const reference.
  const_cast<Gtk::Label&>(scaffold.brand()).translate_coordinates(scaffold, 0, 0, brandX, brandY);
  EXPECT_NEAR(brandX + scaffold.brand().get_allocated_width() / 2.0, 450, 2);
  EXPECT_EQ(scaffold.brand().get_text(), "melliwax");
  scaffold.backButton().clicked();
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(accessibleName(scaffold.backButton()), "Back");
}

}  // namespace
}  // namespace melliwax
