// The version check: version order, the manifest's entry, and the check against a local
// backend serving the manifest (its own static file, or a body the test makes it answer with).
#include <gtest/gtest.h>

#include <string>

#include "local_backend.h"
#include "main_loop_wait.h"
#include "recording_log.h"
#include "services/app_release_info.h"
#include "services/app_version_service.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;

struct OrderCase {
  const char* left;
  const char* right;
  int sign;  // of compareVersions(left, right)
};

class VersionOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrderTest, ComparesAsReleasesAreNumbered) {
  const auto& c = GetParam();
  const int order = compareVersions(c.left, c.right);
  EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.left << " vs " << c.right;
  EXPECT_EQ((AppReleaseInfo{c.left, std::nullopt}.isNewerThan(c.right)), c.sign > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrderTest,
    ::testing::Values(OrderCase{"1.3", "1.3.0", 0}, OrderCase{"1.4.0", "1.3.9", 1},
                      OrderCase{"1.3.9", "1.4.0", -1}, OrderCase{"1.10.0", "1.9.0", 1},
                      OrderCase{"2.0.0", "2.0.0-beta.2", 1}, OrderCase{"2.0.0-beta.11", "2.0.0-beta.2", 1},
                      OrderCase{"2.0.0-beta", "2.0.0-alpha", 1}, OrderCase{"2.0.0-beta", "2.0.0-beta.1", -1},
                      OrderCase{"2.0.0-1", "2.0.0-alpha", -1}, OrderCase{"1.0.0-rc-2", "1.0.0-rc", 0},
                      OrderCase{"1.0.0-rc-2", "1.0.0-rc-1", 0},
                      OrderCase{"99999999999999999999.0", "9.0", 1}));

TEST(VersionOrderTest, RunningVersionWithoutNumbersCannotBeCompared) {
  EXPECT_THROW(compareVersions("1.0.0", "dev"), VersionManifestError);
}

struct EntryCase {
  const char* name;
  json entry;
  const char* error;  // empty when the entry is accepted
};

class ReleaseEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReleaseEntryTest, ReadsOrRefusesTheEntry) {
  const auto& c = GetParam();
  if (std::string(c.error).empty()) {
    const auto info = AppReleaseInfo::fromJson(c.entry);
    EXPECT_EQ(info.version, c.entry["version"].get<std::string>());
    return;
  }
  try {
    AppReleaseInfo::fromJson(c.entry);
    FAIL() << "accepted " << c.entry.dump();
  } catch (const VersionManifestError& error) {
    EXPECT_STREQ(error.what(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseEntryTest,
    ::testing::Values(
        EntryCase{"Full", {{"version", "1.2.3-rc.1"}, {"updateUrl", "https://example.org/d"}}, ""},
        EntryCase{"NullUrl", {{"version", "1.2.3"}, {"updateUrl", nullptr}}, ""},
        EntryCase{"NotObject", json::array({"1.2.3"}), "Platform release must be a JSON object."},
        EntryCase{
            "NoVersion", {{"updateUrl", "https://example.org"}}, "Release version is missing or invalid."},
        EntryCase{"NumberVersion", {{"version", 1.2}}, "Release version is missing or invalid."},
        EntryCase{"LetterVersion", {{"version", "v1.2"}}, "Release version is missing or invalid."},
        EntryCase{"FtpUrl",
                  {{"version", "1.2"}, {"updateUrl", "ftp://example.org/d"}},
                  "Release updateUrl must be a string."},
        EntryCase{"RelativeUrl",
                  {{"version", "1.2"}, {"updateUrl", "/download"}},
                  "Release updateUrl must be a string."},
        EntryCase{
            "NumberUrl", {{"version", "1.2"}, {"updateUrl", 7}}, "Release updateUrl must be a string."}),
    [](const auto& info) { return std::string(info.param.name); });

// A service that fetches the local backend's manifest as the program would, counting requests.
class VersionCheckTest : public ::testing::Test {
 protected:
  ~VersionCheckTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  AppVersionService makeService(const std::string& running) {
    return AppVersionService([running] { return running; },
                             versionManifestUrl(LocalBackend::shared().url() + "/"),
                             [this](WebRequest request, backend::Callback<WebResponse> done) {
                               ++requests;
                               sendWebRequest(std::move(request), std::move(done));
                             },
                             log.logger);
  }
  // Makes the server's next answer this status and body, whatever is asked.
  static void serveNext(int status, const std::string& body) {
    LocalBackend::shared().post("/__test/fail-next",
                                json{{"count", 1}, {"status", status}, {"body", body}}.dump());
  }
  static void check(AppVersionService& service) {
    bool done = false;
    service.checkForUpdates([&done] { done = true; });
    ASSERT_TRUE(testing::runMainLoopUntil([&done] { return done; }));
  }
  std::string logged() const {
    std::string text;
    for (const auto& entry : *log.entries) text += entry.text + "\n";
    return text;
  }

  testing::RecordingLogger log;
  int requests = 0;
};

TEST_F(VersionCheckTest, PublishedManifestAgainstAnOlderRunningVersion) {
  AppVersionService service = makeService("0.0.9");
  check(service);
  EXPECT_EQ(service.status().value(),
            (AppVersionStatus{"0.0.9", "0.1.0", "https://example.org/melliwax/download", true}));
  EXPECT_TRUE(log.entries->empty()) << logged();
}

TEST_F(VersionCheckTest, SecondCallMakesNoSecondRequest) {
  AppVersionService service = makeService("0.1.0");
  int finished = 0;
  service.checkForUpdates([&finished] { ++finished; });
  service.checkForUpdates([&finished] { ++finished; });
  ASSERT_TRUE(testing::runMainLoopUntil([&finished] { return finished == 2; }));
  service.checkForUpdates([&finished] { ++finished; });
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(service.status().value().updateAvailable);
}

struct ManifestCase {
  const char* name;
  int status;
  std::string body;
  AppVersionStatus expected;  // of a check by running version 1.3.0
  const char* logged;         // part of the log entry; empty when nothing is logged
};

class ManifestTest : public VersionCheckTest, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestTest, PublishesTheComparisonOrLogsWhyNot) {
  const auto& c = GetParam();
  AppVersionService service = makeService("1.3.0");
  serveNext(c.status, c.body);
  check(service);
  EXPECT_EQ(service.status().value(), c.expected);
  if (std::string(c.logged).empty()) {
    EXPECT_TRUE(log.entries->empty()) << logged();
  } else {
    ASSERT_EQ(log.entries->size(), 1u);
    EXPECT_EQ(log.entries->at(0).level, LogLevel::error);
    EXPECT_NE(logged().find(std::string("应用版本检查失败: ") + c.logged), std::string::npos) << logged();
  }
}

const std::string kUrl = "https://example.org/get";
// The status after a failed check by version 1.3.0: the running version alone.
const AppVersionStatus kUnchecked{"1.3.0", std::nullopt, std::nullopt, false};
std::string manifestFor(const std::string& version) {
  return json{{"linux", {{"version", version}, {"updateUrl", kUrl}}}, {"macos", {{"version", "9.9.9"}}}}
      .dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestTest,
    ::testing::Values(
        ManifestCase{"Newer", 200, manifestFor("1.4.0"), {"1.3.0", "1.4.0", kUrl, true}, ""},
        ManifestCase{"Equal", 200, manifestFor("1.3"), {"1.3.0", "1.3", kUrl, false}, ""},
        ManifestCase{"Older", 200, manifestFor("1.2.9"), {"1.3.0", "1.2.9", kUrl, false}, ""},
        ManifestCase{"PreReleaseOfRunning",
                     200,
                     manifestFor("1.3.0-beta.1"),
                     {"1.3.0", "1.3.0-beta.1", kUrl, false},
                     ""},
        ManifestCase{"NotJson", 200, "<html>down</html>", kUnchecked, "[json.exception.parse_error"},
        ManifestCase{"Array", 200, "[]", kUnchecked, "Version manifest must be a JSON object."},
        ManifestCase{"NoLinux", 200, R"({"macos": {"version": "2.0.0", "updateUrl": "https://x.org"}})",
                     kUnchecked, "Version manifest has no release for platform \"linux\"."},
        ManifestCase{"NullLinux", 200, R"({"linux": null})", kUnchecked,
                     "Version manifest has no release for platform \"linux\"."},
        ManifestCase{"NoUrl", 200, R"({"linux": {"version": "2.0.0"}})", kUnchecked,
                     "Version manifest has no updateUrl for platform \"linux\"."},
        ManifestCase{"FtpUrl", 200, R"({"linux": {"version": "2.0.0", "updateUrl": "ftp://x.org/a"}})",
                     kUnchecked, "Release updateUrl must be a string."},
        ManifestCase{"BadVersion", 200, R"({"linux": {"version": "latest", "updateUrl": "https://x.org"}})",
                     kUnchecked, "Release version is missing or invalid."},
        ManifestCase{"NotModified", 304, "", kUnchecked, "Version manifest request failed with HTTP 304."},
        ManifestCase{"ServerError", 500, "{}", kUnchecked, "Version manifest request failed with HTTP 500."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionCheckTest, RunningVersionThatCannotBeReadLeavesTheInitialStatus) {
  AppVersionService service([]() -> std::string { throw std::runtime_error("no package information"); },
                            versionManifestUrl(LocalBackend::shared().url()), &sendWebRequest, log.logger);
  check(service);
  EXPECT_EQ(service.status().value(), AppVersionStatus{});
  EXPECT_NE(logged().find("应用版本检查失败: no package information"), std::string::npos);
}

TEST_F(VersionCheckTest, UnreachableHostIsLoggedWithoutAnUpdate) {
  AppVersionService service([] { return std::string("1.0.0"); }, versionManifestUrl("http://127.0.0.1:9"),
                            &sendWebRequest, log.logger);
  check(service);
  EXPECT_EQ(service.status().value(), (AppVersionStatus{"1.0.0", std::nullopt, std::nullopt, false}));
  EXPECT_EQ(log.entries->size(), 1u);
}

TEST(WebAddressTest, PlainHttpOnlyToThisMachine) {
  for (const char* allowed : {"https://example.org/a", "http://127.0.0.1:80/x", "http://127.8.9.10/x",
                              "http://localhost/x", "http://[::1]/", "http://[0:0:0:0:0:0:0:1]/"})
    EXPECT_TRUE(isAllowedWebAddress(allowed)) << allowed;
  for (const char* refused :
       {"http://example.org/a", "ftp://127.0.0.1/x", "file:///etc/passwd", "/apps/x", "",
        "http://127.0.0.1.example.org/", "http://127.0.0.1@example.org/", "http://example.org\\@127.0.0.1/",
        "https://user:secret@example.org/a", "http://[::2]/"})
    EXPECT_FALSE(isAllowedWebAddress(refused)) << refused;
}

}  // namespace
}  // namespace melliwax
