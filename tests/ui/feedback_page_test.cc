// The feedback page on real widgets against the test program's own local backend: checks on
// submit, a report that arrives, and the failures (refused, too large, offline) that keep the form.
#include "pages/feedback_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>

#include "local_backend.h"
#include "scoped_language.h"
#include "services/feedback_service.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;
using testing::runUntil;

// Each test gets its own window, navigator and page, while the backend behind them is shared by
// the whole program. open() pushes a page and waits for the transition, fill() types into the
// three fields, and submitAndWait() presses the button and runs the main loop until the request is
// over. Results are then read from two sides: the widgets and the snackbar, and the backend's
// table through SQL.
class FeedbackPageTest : public ::testing::Test {
 protected:
  FeedbackPageTest() { testing::showInWindow(window, host, 640, 900); }
  // The backend outlives the test, so it is reset here, where it happens even after a failed
  // assertion. Otherwise a fault that was queued but not used up could hit the next test.
  ~FeedbackPageTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  FeedbackPage& open(FeedbackService& service, std::optional<std::string> email = std::nullopt) {
    // The questions rotate: the front one is handed out and put back at the end. The page takes 12
    // + 7 when it opens, 30 - 30 at the next request, then 5 + 4, then 12 + 7 again, so a test can
    // tell from the expression how often a new question was fetched.
    navigator.push(std::make_unique<FeedbackPage>(service, std::move(email), [this] {
      const FeedbackChallenge next = challenges.front();
      challenges.pop_front();
      challenges.push_back(next);
      return next;
    }));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method must return a
    // reference.
    EXPECT_TRUE(runUntil([this] { return !navigator.transitioning(); }));
    testing::pump();
    return dynamic_cast<FeedbackPage&>(navigator.topPage());
  }
  static void fill(FeedbackPage& page, const std::string& description, const std::string& email,
                   const std::string& answer) {
    page.descriptionField().get_buffer()->set_text(description);
    page.emailField().set_text(email);
    page.answerField().set_text(answer);
  }
  // Submits and waits until the page is no longer busy.
  static void submitAndWait(FeedbackPage& page) {
    page.submitButton().clicked();
    // The wait ends as soon as the page is idle; the 30 seconds only bound a request that hangs.
    EXPECT_TRUE(runUntil([&page] { return !page.busy(); }, 30000));
    testing::pump();
  }
  std::string snackbar() const {
    const Snackbar* shown = host.currentSnackbar();
    // No snackbar reads as an empty text, so a comparison with an expected message fails instead
    // of crashing.
    return shown ? shown->text() : "";
  }
  static std::string storedFor(const std::string& description) {
    return LocalBackend::shared().sql("select email from dashboard.feedback where description = '" +
                                      description + "'");
  }
  static std::string text(FeedbackPage& page) { return page.descriptionField().get_buffer()->get_text(); }

  // The flag chooses the sign: true gives "12 + 7", false gives "30 - 30". The second question has
  // the answer 0 on purpose of the refresh test, which needs zero to count as an answer.
  std::deque<FeedbackChallenge> challenges{{12, 7, true}, {30, 30, false}, {5, 4, true}};
  FeedbackService service{LocalBackend::shared().url(), "org.melliwax.Test",
                          [] { return std::string("Linux"); }};
  Gtk::Window window;
  Gtk::Label root{"profile"};
  Navigator navigator{root};
  OverlayHost host{navigator};
};

TEST_F(FeedbackPageTest, FieldsAreCheckedOnlyOnSubmitAllAtOnce) {
  FeedbackPage& page = open(service);
  EXPECT_EQ(page.expression().get_text(), "12 + 7");
  EXPECT_TRUE(page.descriptionHint().get_visible());
  EXPECT_EQ(page.emailField().get_text(), "") << "signed out: no address";
  EXPECT_FALSE(page.descriptionError().get_visible());
  // Three different faults: spaces only, which hide the hint but still count as no description; an
  // address without a dot after the @; and a word where a number is expected.
  fill(page, "   ", "ana@example", "eighteen");
  EXPECT_FALSE(page.descriptionHint().get_visible());
  EXPECT_FALSE(page.emailError().get_visible()) << "nothing is checked while typing";
  page.submitButton().clicked();
  testing::pump();
  EXPECT_FALSE(page.busy());
  EXPECT_EQ(page.descriptionError().get_text(), "Please enter your feedback");
  EXPECT_EQ(page.emailError().get_text(), "Please enter a valid email address");
  EXPECT_EQ(page.answerError().get_text(), "The answer is incorrect");
  EXPECT_TRUE(page.answerError().get_visible());

  // The failed check kept the question, so 19 is right this time. Two errors must go away, and the
  // one for the address must change from invalid to missing.
  fill(page, "Works well", "", "19");
  page.submitButton().clicked();
  testing::pump();
  EXPECT_FALSE(page.busy());
  EXPECT_FALSE(page.descriptionError().get_visible());
  EXPECT_EQ(page.emailError().get_text(), "Please enter your email");
  EXPECT_FALSE(page.answerError().get_visible());
}

TEST_F(FeedbackPageTest, AcceptedReportArrivesAndTheFormStartsOverKeepingTheAddress) {
  FeedbackPage& page = open(service, "ana@example.org");
  EXPECT_EQ(page.emailField().get_text(), "ana@example.org") << "signed in: the account's address";
  // The new id makes the text unique, so the queries below can find only the row of this run.
  const std::string description = "Lovely bees " + devbackend::testing::newId();
  // The blanks around each value must not reach the table: the row is looked up by the trimmed
  // description and holds the trimmed address, and " 19 " still passes as the answer.
  fill(page, "  " + description + "\n", " ana@example.org ", " 19 ");
  page.submitButton().clicked();
  // Checked before the main loop runs again, so the page has to become busy within the click
  // itself.
  EXPECT_TRUE(page.busy());
  EXPECT_FALSE(page.submitButton().get_sensitive());
  EXPECT_FALSE(page.refreshButton().get_sensitive());
  page.submitButton().clicked();  // a second press while busy sends nothing more
  EXPECT_TRUE(runUntil([&page] { return !page.busy(); }, 30000));
  EXPECT_EQ(storedFor(description), "ana@example.org");
  // Counts the rows, since the second press would show up as a second report with the same text.
  EXPECT_EQ(LocalBackend::shared().sql("select count(*) from dashboard.feedback where description = '" +
                                       description + "'"),
            "1");
  EXPECT_EQ(snackbar(), "Feedback submitted. Thank you!");
  EXPECT_EQ(text(page), "");
  EXPECT_EQ(page.answerField().get_text(), "");
  // The field keeps what was typed, blanks included; only the value sent was trimmed.
  EXPECT_EQ(page.emailField().get_text(), " ana@example.org ");
  EXPECT_EQ(page.expression().get_text(), "30 - 30") << "a new question after each success";
  EXPECT_TRUE(page.submitButton().get_sensitive());
}

// One way for a submission to fail, with a description of its own.
struct FailureCase {
  const char* name;
  std::optional<json> fault;  // the server's next answer; none: no server at all
  std::string description;
};

// The base fixture takes no parameter, so WithParamInterface adds GetParam() to it and the helpers
// above can be reused.
class FeedbackFailureTest : public FeedbackPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FeedbackFailureTest, FailureKeepsEverythingAndSaysSo) {
  const auto& c = GetParam();
  // A loopback address where no server is expected, so the request fails at the connection and not
  // through an answer.
  FeedbackService offline("http://127.0.0.1:9", "org.melliwax.Test", [] { return std::string("Linux"); });
  FeedbackPage& page = open(c.fault ? service : offline);
  // Queued after the page is open and for one request, so that it meets the submission.
  if (c.fault) LocalBackend::shared().post("/__test/fail-next", c.fault->dump());
  fill(page, c.description, "ana@example.org", "19");
  submitAndWait(page);
  EXPECT_EQ(snackbar(), "Couldn't submit feedback. Check your connection and try again.");
  EXPECT_EQ(text(page), c.description);
  EXPECT_EQ(page.answerField().get_text(), "19");
  EXPECT_EQ(page.expression().get_text(), "12 + 7") << "a failed submission keeps the question";
  EXPECT_TRUE(page.submitButton().get_sensitive());
}

// All four must end in the same message. ConnectionCut carries status 200 but is dropped, so the
// status alone must not count as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedbackFailureTest,
    ::testing::Values(
        FailureCase{"Rejected", json{{"count", 1}, {"status", 400}, {"body", "bad"}}, "Rejected one"},
        FailureCase{"ServerDown", json{{"count", 1}, {"status", 503}, {"body", ""}}, "Down one"},
        FailureCase{"ConnectionCut", json{{"count", 1}, {"status", 200}, {"drop", true}}, "Cut one"},
        FailureCase{"Offline", std::nullopt, "Offline one"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackPageTest, OversizedTextIsCutAtTheLimitsTheCountersShow) {
  FeedbackPage& page = open(service);
  // 100 characters too many: the text is cut to 2000, not refused, and the counter shows the cut
  // length. The address below goes from 300 to 254 in the same way.
  page.descriptionField().get_buffer()->set_text(std::string(2100, 'a'));
  EXPECT_EQ(text(page).size(), 2000u);
  EXPECT_EQ(page.descriptionCounter().get_text(), "2000/2000");
  // Two characters that take six bytes in UTF-8, so a counter of bytes would show 6.
  page.descriptionField().get_buffer()->set_text("蜂蜜");
  EXPECT_EQ(page.descriptionCounter().get_text(), "2/2000") << "characters, not bytes";
  page.emailField().set_text(std::string(300, 'b'));
  EXPECT_EQ(page.emailField().get_text().size(), 254u);
  EXPECT_EQ(page.emailCounter().get_text(), "254/254");
}

TEST_F(FeedbackPageTest, TabReachesEveryControl) {
  FeedbackPage& page = open(service);
  // The helper returns what the Tab key did not reach, so an empty string means nothing was
  // missed.
  EXPECT_EQ(testing::missedByTab(window, page), "");
}

TEST_F(FeedbackPageTest, RefreshGivesANewQuestionAndClearsTheAnswer) {
  FeedbackPage& page = open(service);
  page.answerField().set_text("19");
  // Refreshing takes the second question in the rotation. The old answer 19 belonged to 12 + 7 and
  // is cleared with it.
  page.refreshButton().clicked();
  EXPECT_EQ(page.expression().get_text(), "30 - 30");
  EXPECT_EQ(page.answerField().get_text(), "");
  page.answerField().set_text("0");
  // 30 - 30 is 0, which has to be accepted as a correct answer and not taken for an empty one.
  fill(page, "Zero is fine " + devbackend::testing::newId(), "ana@example.org", "0");
  submitAndWait(page);
  EXPECT_EQ(snackbar(), "Feedback submitted. Thank you!");
}

TEST_F(FeedbackPageTest, ChineseTextsAndEscapeCloses) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  FeedbackPage& page = open(service);
  EXPECT_EQ(page.header().title().get_text(), "意见与反馈");
  EXPECT_EQ(page.descriptionHint().get_text(), "请描述你遇到的问题或建议");
  EXPECT_EQ(page.refreshButton().get_tooltip_text(), "换一道题");
  page.submitButton().clicked();
  testing::pump();
  EXPECT_EQ(page.descriptionError().get_text(), "请输入反馈内容");
  EXPECT_EQ(page.emailError().get_text(), "请输入邮箱");
  // The key goes to the text field, so Escape must close the page even while the user is writing.
  // Depth 0 means that only the root is left.
  testing::sendKey(page.descriptionField(), GDK_KEY_Escape);
  EXPECT_TRUE(runUntil([this] { return navigator.depth() == 0; }));
}

}  // namespace
}  // namespace melliwax
