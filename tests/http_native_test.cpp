// The libcurl client against the real stand-in over TLS on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "http_curl.hpp"
#include "standin_fixture.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using testing::standinProcess;

constexpr std::size_t kMiB = 1024 * 1024;

class curlClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = std::make_unique<standinProcess>("server"); }
  static void TearDownTestSuite() { standin_.reset(); }
  void SetUp() override { ASSERT_TRUE(standin_->problem().empty()) << standin_->problem(); }

  // Reads standin_, so it can be called only between SetUpTestSuite and TearDownTestSuite. Tests
  // take this request and change just the field they are about.
  static httpRequest request(std::string_view path) {
    httpRequest out;
    out.url = standin_->url(path);
    out.timeout = 20s;
    out.bodyLimit = kMiB;
    return out;
  }

  // Passes a fresh cancel handle that nobody else holds. A test that cancels has to call
  // client_.send with its own handle.
  std::expected<httpResponse, error> get(const httpRequest& r) { return client_.send(r, {}); }
  std::expected<httpResponse, error> get(std::string_view path) { return get(request(path)); }

  static inline std::unique_ptr<standinProcess> standin_;
  curlClient client_;
};

// An HTTP error status is still a response: 404, 429 and 503 must come back as values, not as an
// error. A missing Retry-After reads as an empty string, and a date arrives as text, unparsed.
TEST_F(curlClientTest, StatusesAndTheirHeadersReachTheCaller) {
  struct {
    const char* path;
    int status;
    const char* retryAfter;
  } const cases[] = {
      {"/kyiv/3.1/calendar.ics", 200, ""},
      {"/_standin/status/429?retry-after=30", 429, "30"},
      {"/_standin/status/429", 429, ""},
      {"/_standin/status/503?retry-after=Wed,%2021%20Oct%202037%2007:28:00%20GMT", 503,
       "Wed, 21 Oct 2037 07:28:00 GMT"},
      {"/_standin/status/503", 503, ""},
      {"/kyiv/7.1/calendar.ics", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = get(c.path);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->header("retry-after"), c.retryAfter);
  }
  const auto feed = get("/kyiv/3.1/calendar.ics");
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->body.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_EQ(feed->header("Content-Type"), "text/calendar; charset=utf-8");
}

TEST_F(curlClientTest, SendsItsHeadersAndAsksForCompressionOnlyWhenOn) {
  auto r = request("/_standin/headers");
  r.headers = {{"User-Agent", "KestroTray/3.1.0 (iCalendar client)"}, {"Accept", "text/calendar"}};
  r.compression = false;
  const auto plain = get(r);
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_NE(plain->body.find("User-Agent: KestroTray/3.1.0 (iCalendar client)\n"),
            std::string::npos);
  EXPECT_NE(plain->body.find("Accept: text/calendar\n"), std::string::npos);
  // Searched without a value, so that a header naming any coding at all fails the test.
  EXPECT_EQ(plain->body.find("Accept-Encoding"), std::string::npos);

  r.compression = true;
  const auto compressed = get(r);
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_NE(compressed->body.find("Accept-Encoding: "), std::string::npos);
}

TEST_F(curlClientTest, RedirectsAreFollowedOrReturned) {
  auto r = request("/_standin/redirect?to=/kyiv/3.1/calendar.ics");
  const auto followed = get(r);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
  EXPECT_TRUE(followed->body.starts_with("BEGIN:VCALENDAR"));
  EXPECT_EQ(followed->header("Location"), "") << "headers of the final response only";

  // The same request with only this flag changed: now the 302 itself is the result, and its
  // Location stays as sent, a relative path.
  r.followRedirects = false;
  const auto returned = get(r);
  ASSERT_TRUE(returned) << returned.error().text;
  EXPECT_EQ(returned->status, 302);
  EXPECT_EQ(returned->header("Location"), "/kyiv/3.1/calendar.ics");

  // Leaving https, even for the same host, is refused.
  const std::string insecure =
      "http://localhost:" + std::to_string(standin_->port()) + "/kyiv/3.1/calendar.ics";
  const auto downgraded = get("/_standin/redirect?to=" + insecure);
  ASSERT_FALSE(downgraded);
  EXPECT_EQ(downgraded.error().kind, errorKind::plain);
}

// The extra byte lets a caller tell a body that just fits from one that was cut. With a limit of
// 1048576, a body of 1048576 bytes arrives whole, while 1048577 and 5000000 both give 1048577,
// still as a success with status 200. The gzip rows show that decoded bytes are counted, not those
// on the wire.
TEST_F(curlClientTest, BodyLimitKeepsOneByteMoreOfTheDecodedBody) {
  struct {
    const char* path;
    std::size_t received;
  } const cases[] = {
      {"/_standin/bytes/1048576", kMiB},
      {"/_standin/bytes/1048577", kMiB + 1},
      {"/_standin/bytes/5000000", kMiB + 1},
      {"/_standin/fault?bodyBytes=1048576&gzip=true", kMiB},
      {"/_standin/fault?bodyBytes=1048577&gzip=true", kMiB + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = get(c.path);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body.size(), c.received);
    EXPECT_TRUE(response->body.starts_with("BEGIN:VCALENDAR\r\n"));
  }
  auto tiny = request("/kyiv/3.1/calendar.ics");
  // A limit of 0 still means limit plus one, so exactly the first byte of "BEGIN:VCALENDAR" is
  // kept.
  tiny.bodyLimit = 0;
  const auto one = get(tiny);
  ASSERT_TRUE(one) << one.error().text;
  EXPECT_EQ(one->body, "B");
}

TEST_F(curlClientTest, CompressionOnDecodesGzipAndOffLeavesTheRawBytes) {
  auto r = request("/_standin/fault?path=/kyiv/3.1/calendar.ics&gzip=true");
  const auto decoded = get(r);
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_TRUE(decoded->body.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(decoded->body.ends_with("END:VCALENDAR\r\n"));
  // The header survives decoding, so its presence does not tell a caller that the body is still
  // compressed.
  EXPECT_EQ(decoded->header("Content-Encoding"), "gzip");

  r.compression = false;
  const auto raw = get(r);
  ASSERT_TRUE(raw) << raw.error().text;
  EXPECT_TRUE(raw->body.starts_with("\x1f\x8b")) << "gzip magic expected";
  EXPECT_LT(raw->body.size(), decoded->body.size());
}

TEST_F(curlClientTest, WholeRequestTimeLimit) {
  auto r = request("/_standin/delay/2000");
  // Shorter than the 2000 ms delay, so the client's limit has to end the request before the answer
  // comes.
  r.timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  const auto late = get(r);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, errorKind::timeout);
  // Guards against giving up early; the 100 ms below the limit allow for timer differences.
  EXPECT_GE(elapsed, 1400ms);
}

TEST_F(curlClientTest, CancelFromAnotherThreadStopsAStalledBodyPromptly) {
  // The thread captures a copy of this handle, so the test also needs copies to share one
  // cancelled state.
  const cancelHandle cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(500ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto stalled = client_.send(
      request("/_standin/fault?bodyBytes=200000&stallAfterBytes=1000&stallMs=20000"), cancel);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable would terminate the whole program.
  canceller.join();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, errorKind::cancelled);
  EXPECT_LT(elapsed, 3s);

  // Cancelled before it starts: no request at all.
  const auto again = client_.send(request("/kyiv/3.1/calendar.ics"), cancel);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, errorKind::cancelled);
}

// With "times" at 1, the first request uses the scenario up and the last one to the same path gets
// the normal 200. Nothing of it is then left for later tests on the shared process.
TEST_F(curlClientTest, ScenarioAppliesToItsPathForItsNumberOfRequests) {
  ASSERT_TRUE(standin_->setScenario(
      R"({"path": "/kharkivska-oblast/2.2/calendar.ics", "status": 503,
          "headers": {"Retry-After": "30"}, "times": 1})"));
  const auto refused = get("/kharkivska-oblast/2.2/calendar.ics");
  ASSERT_TRUE(refused) << refused.error().text;
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->header("Retry-After"), "30");
  const auto other = get("/kharkivska-oblast/2.1/calendar.ics");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  const auto after = get("/kharkivska-oblast/2.2/calendar.ics");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST(curlClientTls, CertificateNotFromATrustedAuthorityIsRefused) {
  const standinProcess untrusted("other");
  ASSERT_TRUE(untrusted.problem().empty()) << untrusted.problem();
  httpRequest r;
  r.url = untrusted.url("/kyiv/3.1/calendar.ics");
  r.timeout = 20s;
  r.bodyLimit = kMiB;
  curlClient client;
  const auto refused = client.send(r, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, errorKind::plain);
  EXPECT_FALSE(refused.error().text.empty());
}

}  // namespace
}  // namespace kestro
