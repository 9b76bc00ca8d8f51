// Calendar downloads end to end: fetch with the libcurl client against the
// stand-in over TLS, on the host compiled into the native build.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "http_curl.hpp"
#include "schedule.hpp"
#include "standin_fixture.hpp"
#include "storage.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using testing::standinProcess;
namespace fs = std::filesystem;

// 2025-03-01 10:17:30.123456789 in Kyiv (UTC+2 in winter).
const instant kNow =
    std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h + 17min + 30s + 123456789ns;
// Arbitrary text compared byte for byte, so that any rewrite of the file shows.
constexpr std::string_view kEarlier = "an earlier snapshot";

// The port of the schedule service host the native build talks to.
int servicePort() {
  const std::string_view host = build::scheduleServiceHost;
  int port = 0;
  const auto colon = host.rfind(':');
  // A host other than localhost with a port gives 0, which SetUp turns into a failure before a
  // test can send anything there. For example "localhost:8443" gives 8443.
  if (colon == std::string_view::npos || host.substr(0, colon) != "localhost") return 0;
  // On text that is not a number from_chars leaves port at 0, so that case ends the same way.
  std::from_chars(host.data() + colon + 1, host.data() + host.size(), port);
  return port;
}

// The real client, with the requests it was given and the last body it got.
class recordingClient : public httpClient {
 public:
  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle& cancel) override {
    // Recorded before sending, so that requests which fail are counted as well.
    requests.push_back(request);
    auto response = client_.send(request, cancel);
    // An error leaves the body of the previous response in place.
    if (response) lastBody = response->body;
    return response;
  }
  std::vector<httpRequest> requests;
  std::string lastBody;

 private:
  curlClient client_;
};

class fetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = standinProcess::onPort(servicePort()); }
  static void TearDownTestSuite() { standin_.reset(); }

  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so no test runs against a wrong
    // host.
    ASSERT_NE(servicePort(), 0) << "the native build talks to " << build::scheduleServiceHost;
    ASSERT_TRUE(standin_->problem().empty()) << standin_->problem();
  }
  void TearDown() override {
    // A stand-in taken over from elsewhere outlives us: leave no scenario behind.
    for (const auto& path : scenarioPaths_) EXPECT_TRUE(standin_->clearScenario(path));
  }

  // Has to match the path that fetch asks for, or a scenario would be set for an address nobody
  // requests.
  static std::string feedPath(std::string_view region, std::string_view group) {
    return "/" + std::string(region) + "/" + std::string(group) + "/calendar.ics";
  }

  // The next requests of the group's feed get `scenario` (a JSON object
  // without "path") instead of the generated feed.
  void answer(std::string_view region, std::string_view group, json scenario) {
    scenario["path"] = feedPath(region, group);
    // Noted before the scenario is set, so TearDown clears the path even if the next line fails.
    // That ASSERT leaves just this helper; the calling test goes on.
    scenarioPaths_.push_back(feedPath(region, group));
    ASSERT_TRUE(standin_->setScenario(scenario.dump()));
  }

  static fs::path snapshotFile(std::string_view region, std::string_view group) {
    return settingsDir() / cacheName(region, group);
  }

  // A snapshot file that a failed download must leave as it is.
  static void storeEarlier(std::string_view region, std::string_view group) {
    fs::create_directories(settingsDir());
    testing::writeFile(snapshotFile(region, group), std::string(kEarlier));
  }

  static inline std::unique_ptr<standinProcess> standin_;
  // Declared before env_, whose initializer reads its path. Members are destroyed in reverse
  // order, so the variable is restored while the directory object still exists.
  testing::tempDir appData_;
  testing::scopedEnv env_{"AppData", appData_.path().string()};
  recordingClient client_;
  std::vector<std::string> scenarioPaths_;
};

TEST_F(fetchTest, FeedIsParsedStoredAndRestoredAlike) {
  struct {
    const char* region;
    const char* group;
    const char* scenario;  // "" for the generated feed as it is
  } const cases[] = {
      {"kyivska-oblast", "2.1", ""},
      {"kyiv", "3.2", R"({"gzip": true})"},
      // Another address on the same server, serving this group's generated feed.
      {"zhytomyrska-oblast", "1.2",
       R"({"redirect": "/_standin/fault?path=/zhytomyrska-oblast/1.2/calendar.ics"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.region) + " " + c.group + " " + c.scenario);
    if (*c.scenario) answer(c.region, c.group, json::parse(c.scenario));
    const auto snap = fetch(client_, {}, c.region, c.group, kNow);
    ASSERT_TRUE(snap) << snap.error().text;
    EXPECT_EQ(snap->Region, c.region);
    EXPECT_EQ(snap->Queue, c.group);
    EXPECT_EQ(snap->Saved, kNow);
    EXPECT_FALSE(snap->Slots.empty());
    // Comparing with the returned snapshot also shows that the file keeps the saved time down to
    // the nanosecond, since kNow has a fraction of a second.
    EXPECT_EQ(decodeSnapshot(testing::readFile(snapshotFile(c.region, c.group))), *snap);
    EXPECT_EQ(restoreSnapshot(c.region, c.group), *snap);
  }
}

TEST_F(fetchTest, RequestGoesToTheFeedAddressWithItsHeaders) {
  // The stand-in echoes the headers it receives; the echo is no calendar.
  answer("poltavska-oblast", "5.1", {{"redirect", "/_standin/headers"}});
  const auto echoed = fetch(client_, {}, "poltavska-oblast", "5.1", kNow);
  ASSERT_FALSE(echoed);
  EXPECT_EQ(echoed.error().text, "bad calendar");
  // One request although a redirect was followed: the curl client follows it inside a single send,
  // below the recording layer, so the address seen here is the first one.
  ASSERT_EQ(client_.requests.size(), 1u);
  EXPECT_EQ(client_.requests[0].url, "https://" + std::string(build::scheduleServiceHost) +
                                         "/poltavska-oblast/5.1/calendar.ics");
  // The closing line break is part of the match, so extra text after the expected value would
  // fail.
  EXPECT_NE(client_.lastBody.find("User-Agent: KestroTray/3.1.0 (iCalendar client)\n"),
            std::string::npos)
      << client_.lastBody;
  EXPECT_NE(client_.lastBody.find("Accept: text/calendar\n"), std::string::npos)
      << client_.lastBody;
}

TEST_F(fetchTest, RefusalsAndOtherStatuses) {
  // This is 09:00 UTC, written as 11:00+02:00 in the error text.
  const instant retryDate = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 9h;
  // Waits count from kNow, and the text shows local time in whole seconds: 10:17:30 plus 30 s
  // gives 10:18:00. Without Retry-After a 429 waits 120 s, until 10:19:30, but a 503 becomes a
  // plain error with no retry time.
  struct {
    const char* group;
    const char* scenario;
    errorKind kind;
    int status;  // of a throttled error
    instant until;
    const char* text;
  } const cases[] = {
      {"1.1", R"({"status": 429, "headers": {"Retry-After": "30"}})", errorKind::throttled, 429,
       kNow + 30s, "HTTP 429: retry after 2025-03-01T10:18:00+02:00"},
      {"1.2", R"({"status": 429, "headers": {"Retry-After": "Sat, 01 Mar 2025 09:00:00 GMT"}})",
       errorKind::throttled, 429, retryDate, "HTTP 429: retry after 2025-03-01T11:00:00+02:00"},
      {"2.1", R"({"status": 429})", errorKind::throttled, 429, kNow + 120s,
       "HTTP 429: retry after 2025-03-01T10:19:30+02:00"},
      {"2.2", R"({"status": 503, "headers": {"Retry-After": "30"}})", errorKind::throttled, 503,
       kNow + 30s, "HTTP 503: retry after 2025-03-01T10:18:00+02:00"},
      {"3.1", R"({"status": 503})", errorKind::plain, 0, {}, "HTTP 503"},
      {"3.2", R"({"status": 404})", errorKind::plain, 0, {}, "HTTP 404"},
      // Retry-After means nothing beside other statuses.
      {"4.1",
       R"({"status": 500, "headers": {"Retry-After": "30"}})",
       errorKind::plain,
       0,
       {},
       "HTTP 500"},
      // The response at the end of a redirect is the one judged.
      {"4.2", R"({"redirect": "/_standin/status/429?retry-after=30"})", errorKind::throttled, 429,
       kNow + 30s, "HTTP 429: retry after 2025-03-01T10:18:00+02:00"},
  };
  constexpr std::string_view region = "sumska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.scenario);
    answer(region, c.group, json::parse(c.scenario));
    storeEarlier(region, c.group);
    const auto refused = fetch(client_, {}, region, c.group, kNow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, c.kind);
    EXPECT_EQ(refused.error().text, c.text);
    // For plain errors the table holds just fillers in these two fields, so they are not compared.
    if (c.kind == errorKind::throttled) {
      EXPECT_EQ(refused.error().status, c.status);
      EXPECT_EQ(refused.error().until, c.until);
    }
    EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
  }
}

TEST_F(fetchTest, BodyLimitIsOneMebibyteOfDecodedFeed) {
  // 1024 * 1024 = 1048576 bytes pass and one more is refused. The gzip case has the same decoded
  // size, which shows that the limit applies after decompression.
  struct {
    const char* group;
    const char* scenario;
    bool accepted;
  } const cases[] = {
      {"1.1", R"({"bodyBytes": 1048576})", true},
      {"1.2", R"({"bodyBytes": 1048577})", false},
      {"2.1", R"({"bodyBytes": 1048577, "gzip": true})", false},
  };
  constexpr std::string_view region = "lvivska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    answer(region, c.group, json::parse(c.scenario));
    storeEarlier(region, c.group);
    const auto snap = fetch(client_, {}, region, c.group, kNow);
    if (c.accepted) {
      ASSERT_TRUE(snap) << snap.error().text;
      // A feed filled up to the limit must still yield its outages, not merely be accepted.
      EXPECT_FALSE(snap->Slots.empty());
      EXPECT_EQ(restoreSnapshot(region, c.group), *snap);
    } else {
      ASSERT_FALSE(snap);
      EXPECT_EQ(snap.error().text, "calendar read failed");
      EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
    }
  }
}

TEST_F(fetchTest, UnacceptableFeedGivesTheParserErrorAndStoresNothing) {
  struct {
    const char* group;
    std::string body;
    const char* text;
  } const cases[] = {
      {"4.1", "<html><body>maintenance</body></html>\n", "bad calendar"},
      // An event of this group whose start is a date without a time.
      {"4.2",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:odeska-oblast-4.2-1-off@localhost\r\n"
       "SUMMARY:Без світла\r\nDTSTART;VALUE=DATE:20250301\r\nDTEND:20250301T120000\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "bad outage interval"},
  };
  constexpr std::string_view region = "odeska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    answer(region, c.group, {{"body", c.body}});
    // Stored before the download, so that the last check can tell an untouched file from one that
    // was overwritten or removed.
    storeEarlier(region, c.group);
    const auto snap = fetch(client_, {}, region, c.group, kNow);
    ASSERT_FALSE(snap);
    EXPECT_EQ(snap.error().text, c.text);
    EXPECT_EQ(snap.error().kind, errorKind::plain);
    EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
  }
}

TEST_F(fetchTest, InvalidRegionOrGroupMakesNoRequest) {
  struct {
    const char* region;
    const char* group;
  } const cases[] = {
      {"kyiv", "7.1"},  {"kyiv", "3.3"},
      {"kyiv", "3.1 "}, {"kyiv", ""},
      {"", "3.1"},      {"atlantis", "3.1"},
      {"Kyiv", "3.1"},  {"kyiv/../kyiv", "3.1"},
      {"kyiv", "3,1"},  {"kyivska-oblast ", "2.1"},
  };
  // Region and group must match exactly: other case, a trailing blank, a comma or path parts are
  // refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.region + "\" \"" + c.group + "\"");
    const auto snap = fetch(client_, {}, c.region, c.group, kNow);
    ASSERT_FALSE(snap);
    EXPECT_EQ(snap.error().text, "invalid queue");
  }
  EXPECT_TRUE(client_.requests.empty());
  // Refusal comes before network and disk alike. storeEarlier is not called in this test because
  // it would create this directory itself.
  EXPECT_FALSE(fs::exists(settingsDir()));
}

// The only slow test: a server that answers after 14.5 seconds.
TEST_F(fetchTest, WholeRequestLimitIsFourteenSeconds) {
  // Half a second more than the limit, so a client that waited for the answer would succeed
  // instead of timing out.
  answer("rivnenska-oblast", "6.1", {{"delayMs", 14500}});
  storeEarlier("rivnenska-oblast", "6.1");
  const auto start = std::chrono::steady_clock::now();
  const auto late = fetch(client_, {}, "rivnenska-oblast", "6.1", kNow);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, errorKind::timeout);
  // The lower bound leaves 100 ms for timer inaccuracy and rules out a clearly shorter limit being
  // the cause.
  EXPECT_GE(elapsed, 13900ms);
  EXPECT_EQ(testing::readFile(snapshotFile("rivnenska-oblast", "6.1")), kEarlier);
}

TEST_F(fetchTest, CancelInTheMiddleOfTheBodyEndsItPromptly) {
  // After 1000 of 200000 bytes the server stalls for 20 s, longer than the 14 s limit, so a fetch
  // that ignored the cancel would end as a timeout.
  answer("volynska-oblast", "6.2",
         {{"bodyBytes", 200000}, {"stallAfterBytes", 1000}, {"stallMs", 20000}});
  storeEarlier("volynska-oblast", "6.2");
  const cancelHandle cancel;
  // The handle is captured by copy, and cancelling the copy has to reach the one passed to fetch.
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(500ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto cancelled = fetch(client_, cancel, "volynska-oblast", "6.2", kNow);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Joined before the first ASSERT, because returning with a joinable thread would end the whole
  // process.
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, errorKind::cancelled);
  // The cancel comes after 0.5 s, which leaves about 2.5 s for fetch to notice it.
  EXPECT_LT(elapsed, 3s);
  EXPECT_EQ(testing::readFile(snapshotFile("volynska-oblast", "6.2")), kEarlier);
}

}  // namespace
}  // namespace kestro
