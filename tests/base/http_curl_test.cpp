// The libcurl client against the real stand-in over TLS on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/http_client_cases.hpp"
#include "http_curl.hpp"
#include "release_fetch_cases.hpp"
#include "standin_fixture.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using testing::standinProcess;

// Runs the shared cases with curlClient. It does not override timeoutOverrun(), so how late a
// timed-out request ends is not checked here.
class curlClientTest : public httpClientFixture<curlClient> {
 protected:
  // The process is static because starting one per test would be slow; the tests of a suite share
  // it, including any scenario set on it.
  static void SetUpTestSuite() { standin_ = std::make_unique<standinProcess>("server"); }
  static void TearDownTestSuite() { standin_.reset(); }
  // A server that did not start fails each test here with its own explanation, before the test
  // body sends anything.
  void SetUp() override { ASSERT_TRUE(standin_->problem().empty()) << standin_->problem(); }
  std::string origin() const override { return standin_->url(""); }

  static inline std::unique_ptr<standinProcess> standin_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(curl, httpClientCases, curlClientTest);
INSTANTIATE_TYPED_TEST_SUITE_P(curl, releaseFetchCases, curlClientTest);

TEST_F(curlClientTest, ScenarioAppliesToItsPathForItsNumberOfRequests) {
  // "times": 1 means that the first request to this path gets the 503 and the next one the normal
  // calendar. The request in between goes to another path and must neither be refused nor use up
  // the scenario.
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
  // A second server of its own, whose certificate the client has no reason to trust; the shared
  // one would be accepted.
  const standinProcess untrusted("other");
  ASSERT_TRUE(untrusted.problem().empty()) << untrusted.problem();
  httpRequest r;
  r.url = untrusted.url("/kyiv/3.1/calendar.ics");
  r.timeout = 20s;
  r.bodyLimit = kMiB;
  curlClient client;
  const auto refused = client.send(r, {});
  ASSERT_FALSE(refused);
  // Reported as a plain error, not as a timeout or a cancel, and with a text to show.
  EXPECT_EQ(refused.error().kind, errorKind::plain);
  EXPECT_FALSE(refused.error().text.empty());
}

}  // namespace
}  // namespace kestro
