// The feedback challenge and form rules, and the report sent to a local backend's feedback
// endpoint: accepted, rejected, oversized and offline.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "l10n/app_localizations.h"
#include "local_backend.h"
#include "main_loop_wait.h"
#include "services/feedback_challenge.h"
#include "services/feedback_form.h"
#include "services/feedback_service.h"
#include "utils/trimmed.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;

TEST(FeedbackChallengeTest, ScriptedDrawsGiveTheirSums) {
  // Each draw answers with the bound itself: the largest operands of each kind.
  std::deque<std::uint32_t> coin{0, 1};
  auto largest = [&coin](std::uint32_t bound) -> std::uint32_t {
    // A bound of 1 identifies the coin toss; other draws are for operands.
    if (bound == 1) {
      const auto side = coin.front();
      coin.pop_front();
      return side;
    }
    return bound;
  };
  const auto addition = FeedbackChallenge::generate(largest);
  EXPECT_EQ(addition, (FeedbackChallenge{50, 50, true}));
  EXPECT_EQ(addition.expression(), "50 + 50");
  const auto subtraction = FeedbackChallenge::generate(largest);
  // The right operand is bounded by the left one, so its largest value equals it and the answer is
  // 0, not negative.
  EXPECT_EQ(subtraction, (FeedbackChallenge{100, 100, false}));
  EXPECT_EQ(subtraction.expectedAnswer(), 0);
}

TEST(FeedbackChallengeTest, SecureDrawsStayInRangeAndUseBothKinds) {
  int additions = 0;
  for (int i = 0; i < 2000; ++i) {
    const auto c = FeedbackChallenge::generate();
    if (c.isAddition) {
      ++additions;
      EXPECT_TRUE(c.left >= 1 && c.left <= 50 && c.right >= 1 && c.right <= 50) << c.expression();
    } else {
      // Keeping the right side no larger than the left means the user never has to type a negative
      // answer.
      EXPECT_TRUE(c.left >= 1 && c.left <= 100 && c.right >= 0 && c.right <= c.left) << c.expression();
    }
  }
  // 2000 fair tosses average 1000 with a standard deviation of about 22, so limits 200 away catch
  // a biased draw without failing by chance.
  EXPECT_GT(additions, 800);
  EXPECT_LT(additions, 1200);
}

struct AnswerCase {
  FeedbackChallenge challenge;
  const char* answer;
  bool accepted;
};

class FeedbackAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// Blanks around the number and a leading plus sign are accepted. A decimal point, a blank between
// the digits or a number in words is refused, even where the value would be right, as in "19.0"
// for 12 + 7.
TEST_P(FeedbackAnswerTest, AcceptsOnlyTheExpectedInteger) {
  const auto& c = GetParam();
  EXPECT_EQ(!feedbackAnswerError(c.answer, c.challenge).has_value(), c.accepted) << '"' << c.answer << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedbackAnswerTest,
    ::testing::Values(AnswerCase{{30, 30, false}, "0", true}, AnswerCase{{12, 7, true}, " 19 ", true},
                      AnswerCase{{12, 7, true}, "+19", true}, AnswerCase{{12, 7, true}, "19.0", false},
                      AnswerCase{{12, 7, true}, "nineteen", false}, AnswerCase{{12, 7, true}, "", false},
                      AnswerCase{{12, 7, true}, "1 9", false}, AnswerCase{{12, 7, false}, "5", true},
                      AnswerCase{{12, 7, false}, "-5", false}));

struct FieldCase {
  const char* text;
  const char* error;  // empty when valid
};

TEST(FeedbackFormTest, DescriptionMustHaveText) {
  // The third text is an ideographic space, common in Chinese input; trimming ASCII blanks alone
  // would let it pass as a description.
  for (const FieldCase& c :
       {FieldCase{"", "Please enter your feedback"}, FieldCase{"   \n\t ", "Please enter your feedback"},
        FieldCase{"\u3000", "Please enter your feedback"}, FieldCase{" ok ", ""}}) {
    // No error becomes an empty string, so valid and invalid rows share one comparison.
    EXPECT_EQ(feedbackDescriptionError(c.text).value_or(""), c.error) << '"' << c.text << '"';
  }
  EXPECT_EQ(trimmed("\u3000 hi there \n"), "hi there");
}

TEST(FeedbackFormTest, EmailMustLookLikeAnAddress) {
  // "@example.org" has 12 characters, so 242 letters bring the address to exactly 254, the longest
  // accepted. One more letter makes it 255 and invalid.
  const std::string local(254 - std::string("@example.org").size(), 'a');
  const std::string exactly254 = local + "@example.org";
  const std::string tooLong = "a" + exactly254;
  const char* invalid = "Please enter a valid email address";
  for (const FieldCase& c : {FieldCase{"", "Please enter your email"},
                             FieldCase{"  ", "Please enter your email"}, FieldCase{"ana@example", invalid},
                             FieldCase{"ana@@example.org", invalid}, FieldCase{"ana@x@example.org", invalid},
                             FieldCase{"ana @example.org", invalid}, FieldCase{" ana@example.org ", ""},
                             FieldCase{exactly254.c_str(), ""}, FieldCase{tooLong.c_str(), invalid}}) {
    EXPECT_EQ(feedbackEmailError(c.text).value_or(""), c.error) << '"' << c.text << '"';
  }
}

TEST(FeedbackFormTest, ErrorsFollowTheLanguage) {
  AppLocalizations::setActive(AppLanguage::chinese);
  EXPECT_EQ(feedbackDescriptionError(""), "请输入反馈内容");
  EXPECT_EQ(feedbackEmailError("x"), "请输入有效的邮箱地址");
  EXPECT_EQ(feedbackAnswerError("1", {1, 1, true}), "计算答案不正确");
  // The active language is shared by the whole program, and other tests here expect English texts.
  // The checks above don't end the test when they fail, so this line still runs.
  AppLocalizations::setActive(AppLanguage::english);
}

// The value may stand in double quotes, in single quotes with escapes, or bare. Without a
// PRETTY_NAME line the answer is "Linux"; a NAME line is not taken in its place.
TEST(OsReleaseTest, PrettyNameOrLinux) {
  EXPECT_EQ(prettyNameOfOsRelease("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(prettyNameOfOsRelease("PRETTY_NAME='Arch \\'Linux\\''"), "Arch 'Linux'");
  EXPECT_EQ(prettyNameOfOsRelease("PRETTY_NAME=Fedora"), "Fedora");
  EXPECT_EQ(prettyNameOfOsRelease("NAME=Thing\n"), "Linux");
  // The real name depends on the machine, so it just has to be non-empty.
  EXPECT_FALSE(linuxPlatformName().empty());
}

class FeedbackSendTest : public ::testing::Test {
 protected:
  // The backend is shared between tests, so its test state is reset after each one.
  ~FeedbackSendTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  // submit reports through a callback, so the main loop has to run until the result arrives. If
  // none comes, the expectation fails and the caller still gets a failed outcome.
  static backend::Outcome<void> send(FeedbackService& service, const std::string& description,
                                     const std::string& email) {
    std::optional<backend::Outcome<void>> outcome;
    service.submit(description, email,
                   [&outcome](backend::Outcome<void> result) { outcome.emplace(result); });
    EXPECT_TRUE(testing::runMainLoopUntil([&outcome] { return outcome.has_value(); }));
    return outcome.value_or(
        backend::Outcome<void>::failure(std::make_exception_ptr(std::runtime_error("none"))));
  }
  // Gives 0 for success. Other kinds of error are not caught and fail the test that asked.
  static int statusOf(const backend::Outcome<void>& outcome) {
    try {
      outcome.value();
      return 0;
    } catch (const FeedbackSubmissionException& error) {
      return error.statusCode();
    }
  }
  // Joins the stored columns into one string, which is empty when no row has this description.
  static std::string storedFor(const std::string& description) {
    return LocalBackend::shared().sql(
        "select bundle_identifier || '|' || email || '|' || platform from dashboard.feedback where "
        "description = '" +
        description + "'");
  }

  // The extra slash checks that a base address ending in one still leads to the endpoint. The
  // fixed platform name keeps the stored row the same on every machine.
  FeedbackService service{LocalBackend::shared().url() + "/", "org.melliwax.Test",
                          [] { return std::string("Debian GNU/Linux 12 (bookworm)"); }};
};

TEST_F(FeedbackSendTest, AcceptedReportIsStoredWithItsFourMembers) {
  const std::string description = "Accepted " + devbackend::testing::newId();
  const auto outcome = send(service, description, "ana@example.org");
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(storedFor(description), "org.melliwax.Test|ana@example.org|Debian GNU/Linux 12 (bookworm)");
}

TEST_F(FeedbackSendTest, RefusedStatusesFailWithTheirCode) {
  for (int status : {400, 404, 429, 500}) {
    // Makes the backend refuse just the next request with this status.
    LocalBackend::shared().post("/__test/fail-next",
                                json{{"count", 1}, {"status", status}, {"body", {{"message", "no"}}}}.dump());
    // A new id in the text means an empty lookup below speaks for this report and no earlier one.
    const std::string description = "Refused " + devbackend::testing::newId();
    const auto outcome = send(service, description, "ana@example.org");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(statusOf(outcome), status);
    EXPECT_EQ(storedFor(description), "");
  }
}

TEST_F(FeedbackSendTest, OversizedReportIsRefusedByTheServer) {
  // Two MiB exceeds what the server accepts; 413 is its HTTP status for a body that is too large.
  const std::string huge(2 * 1024 * 1024, 'x');
  const auto outcome = send(service, huge, "ana@example.org");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(statusOf(outcome), 413);
}

TEST_F(FeedbackSendTest, OfflineFailsWithTheRequestError) {
  // Nothing is expected to listen on this local port, so the connection fails before any HTTP
  // status exists. That is why the error is a WebRequestError and not a
  // FeedbackSubmissionException.
  FeedbackService offline("http://127.0.0.1:9", "org.melliwax.Test", [] { return std::string("Linux"); });
  const auto outcome = send(offline, "hello", "ana@example.org");
  ASSERT_FALSE(outcome.ok());
  EXPECT_THROW(outcome.value(), WebRequestError);
}

TEST_F(FeedbackSendTest, RemoteHostOverPlainHttpIsNeverContacted) {
  FeedbackService insecure("http://example.org", "org.melliwax.Test", [] { return std::string("Linux"); });
  const auto outcome = send(insecure, "hello", "ana@example.org");
  ASSERT_FALSE(outcome.ok());
  // The error type shows that the address itself was refused: a request that was tried and failed
  // would give WebRequestError. Plain HTTP to the local machine passes, as the test above shows.
  EXPECT_THROW(outcome.value(), WebAddressError);
}

}  // namespace
}  // namespace melliwax
