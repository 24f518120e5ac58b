// The typed confirmation before an account is deleted, on real widgets: which input matches in
// each language, what Enter and the buttons do, and that a click beside it does not close it.
#include "pages/delete_account_confirm_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>

#include "fake_clock.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::runUntil;

class DeleteAccountConfirmDialogTest : public ::testing::Test {
 protected:
  DeleteAccountConfirmDialogTest() { testing::showInWindow(window_, host_, 520, 700); }

  // Opens the dialog and waits until it is mapped and fully faded in, so that clicks and keys
  // reach it. It throws instead of using ASSERT, which cannot be used in a function that returns a
  // value. The old answer is cleared first, so a later value comes from this dialog.
  DeleteAccountConfirmDialog& open() {
    answer_.reset();
    showDeleteAccountConfirmDialog(page_, [this](bool confirmed) { answer_ = confirmed; });
    ModalLayer* layer = host_.topModal();
    if (layer == nullptr) throw std::runtime_error("no dialog opened");
    if (!runUntil([&] { return layer->get_mapped() && layer->progress() >= 1.0; })) {
      throw std::runtime_error("the dialog did not finish opening");
    }
    auto* dialog = testing::findDescendant<DeleteAccountConfirmDialog>(*layer);
    if (dialog == nullptr) throw std::runtime_error("not the confirmation dialog");
    return *dialog;
  }

  // Waits for the last modal to go, and gives false if it is still there when the wait runs out.
  bool closed() {
    return runUntil([&] { return host_.modalCount() == 0; });
  }

  // The window is made active and the field focused first, because the key is meant to arrive as
  // if typed there.
  void enter(DeleteAccountConfirmDialog& dialog) {
    testing::activateWindow(window_);
    dialog.field().grab_focus();
    testing::sendKey(dialog.field(), GDK_KEY_Return);
  }

  // The clock and the page are passed to the host's constructor, so they are declared before it
  // and destroyed after it.
  testing::FakeClock clock_;
  Gtk::Window window_;
  Gtk::Label page_{"profile page"};
  OverlayHost host_{page_, clock_};
  // Holds no value until the dialog answers, which tells "not answered yet" apart from a cancel,
  // stored as false.
  std::optional<bool> answer_;
  testing::ScopedLanguage language_{AppLanguage::english};
};

// Spaces, tabs and line breaks around the word are ignored, but its case and inner spacing count.
// The word of one language does not match in the other.
TEST_F(DeleteAccountConfirmDialogTest, OnlyTheExactWordTrimmedMatchesInEachLanguage) {
  struct Case {
    AppLanguage language;
    const char* typed;
    bool matches;
  };
  const Case cases[] = {
      {AppLanguage::english, "", false},        {AppLanguage::english, "DELETE", true},
      {AppLanguage::english, " DELETE ", true}, {AppLanguage::english, "\tDELETE\n", true},
      {AppLanguage::english, "Delete", false},  {AppLanguage::english, "delete", false},
      {AppLanguage::english, "DELETE!", false}, {AppLanguage::english, "DEL ETE", false},
      {AppLanguage::english, "删除", false},    {AppLanguage::chinese, "删除", true},
      {AppLanguage::chinese, "  删除 ", true},  {AppLanguage::chinese, "DELETE", false},
      {AppLanguage::chinese, "删", false},      {AppLanguage::chinese, "删除账号", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AppLocalizations::codeOf(c.language)) + " \"" + c.typed + "\"");
    // Set before open(), since the expected word depends on the language. It overrides the
    // fixture's English for this round.
    testing::ScopedLanguage scoped(c.language);
    DeleteAccountConfirmDialog& dialog = open();
    dialog.field().set_text(c.typed);
    EXPECT_EQ(dialog.matches(), c.matches);
    EXPECT_EQ(dialog.deleteButton().is_sensitive(), c.matches);
    EXPECT_EQ(dialog.deleteButton().get_style_context()->has_class("kit-destructive"), c.matches)
        << "red and bold only while it can be pressed";
    // Enter is pressed for matching and non-matching input alike, so the disabled button cannot be
    // bypassed from the keyboard unnoticed.
    enter(dialog);
    if (c.matches) {
      EXPECT_TRUE(closed()) << "Enter confirms a matching word";
      EXPECT_EQ(answer_, true);
    } else {
      // There is no change to wait for here, so the loop is run once to give a wrong reaction the
      // chance to show.
      testing::pump();
      EXPECT_EQ(host_.modalCount(), 1u) << "Enter does nothing before the word matches";
      EXPECT_EQ(answer_, std::nullopt);
      // Cancelling also clears the host, so the next round's topModal() is the new dialog.
      dialog.cancelButton().clicked();
      EXPECT_TRUE(closed());
      EXPECT_EQ(answer_, false);
    }
  }
}

// One dialog stays open while the text goes in and out of a match: too short, exact, one letter
// too long, then exact with a trailing space.
TEST_F(DeleteAccountConfirmDialogTest, TheButtonFollowsEveryChangeOfTheField) {
  DeleteAccountConfirmDialog& dialog = open();
  for (const auto& [typed, enabled] : std::initializer_list<std::pair<const char*, bool>>{
           {"DEL", false}, {"DELETE", true}, {"DELETEE", false}, {"DELETE ", true}}) {
    dialog.field().set_text(typed);
    EXPECT_EQ(dialog.deleteButton().is_sensitive(), enabled) << typed;
  }
  // The field still holds "DELETE " here, so the click confirms with a word that matches after
  // trimming.
  dialog.deleteButton().clicked();
  EXPECT_TRUE(closed());
  EXPECT_EQ(answer_, true);
}

TEST_F(DeleteAccountConfirmDialogTest, ItsTextsNameTheWordAndTheFieldHasTheKeyboard) {
  struct Case {
    AppLanguage language;
    std::vector<std::string> texts;
    const char* hint;
    const char* cancel;
    const char* confirm;
  };
  const Case cases[] = {
      {AppLanguage::english,
       {"Confirm permanent deletion",
        "This cannot be undone. Type \"DELETE\" to confirm deleting your account."},
       "Type DELETE",
       "Cancel",
       "Delete Account"},
      {AppLanguage::chinese,
       {"确认永久删除", "此操作不可恢复。请输入「删除」确认删除账号。"},
       "请输入 删除",
       "取消",
       "删除账号"},
  };
  for (const Case& c : cases) {
    testing::ScopedLanguage scoped(c.language);
    // A widget has the focus in GTK only while its window is active, so this comes before the
    // has_focus() check below.
    testing::activateWindow(window_);
    DeleteAccountConfirmDialog& dialog = open();
    for (const std::string& text : c.texts) {
      // The search compares the whole label text, so a missing or altered sentence gives nullptr.
      EXPECT_NE(
          testing::findDescendant<Gtk::Label>(dialog, [&](Gtk::Label& l) { return l.get_text() == text; }),
          nullptr)
          << text;
    }
    EXPECT_EQ(dialog.field().get_placeholder_text(), c.hint);
    EXPECT_EQ(testing::accessibleName(dialog.cancelButton()), c.cancel);
    EXPECT_EQ(testing::accessibleName(dialog.deleteButton()), c.confirm);
    EXPECT_TRUE(dialog.field().has_focus());
    // Masking leaves just the one hint, so other hints may be set without failing this. The typed
    // word must not be marked or completed by the input method.
    EXPECT_EQ(dialog.field().get_input_hints() & Gtk::INPUT_HINT_SPELLCHECK, Gtk::INPUT_HINT_NONE);
    EXPECT_EQ(dialog.field().get_input_hints() & Gtk::INPUT_HINT_WORD_COMPLETION, Gtk::INPUT_HINT_NONE);
    dialog.cancelButton().clicked();
    EXPECT_TRUE(closed());
  }
}

// The word is typed first, so the delete button is enabled and the false at the end shows that
// Escape cancels even then.
TEST_F(DeleteAccountConfirmDialogTest, AClickBesideItKeepsItOpenAndEscapeCancels) {
  DeleteAccountConfirmDialog& dialog = open();
  dialog.field().set_text("DELETE");
  // The point (6, 6) is in the corner of the 520 by 700 window, beside the dialog.
  testing::Pointer().click(host_, 6, 6);
  testing::pump();
  EXPECT_EQ(host_.modalCount(), 1u);
  EXPECT_EQ(answer_, std::nullopt);
  testing::sendKey(dialog, GDK_KEY_Escape);
  EXPECT_TRUE(closed());
  EXPECT_EQ(answer_, false);
}

}  // namespace
}  // namespace melliwax
