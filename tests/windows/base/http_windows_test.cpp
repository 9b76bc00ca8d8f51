// The WinHTTP client against the stand-in, which the test harness starts
// outside Wine on 127.0.0.1:47443 (scripts/standin start) with a certificate
// from the test authority that the machine trusts.

#include "http_windows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/http_client_cases.hpp"
#include "incidents.hpp"
#include "release_fetch_cases.hpp"
#include "scenario_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;

class winhttpClientTest : public httpClientFixture<winhttpClient> {
 protected:
  // KESTRO_STANDIN_URL points the test at another stand-in (Wine passes the
  // environment through).
  std::string origin() const override {
    const char* url = std::getenv("KESTRO_STANDIN_URL");
    return url && *url ? url : "https://localhost:47443";
  }
  // The client keeps its own deadline over WinHTTP's per-step time-outs and
  // abandons the transfer when it passes, so a late request ends close to it.
  std::optional<std::chrono::milliseconds> timeoutOverrun() const override { return 400ms; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(winhttp, httpClientCases, winhttpClientTest);
INSTANTIATE_TYPED_TEST_SUITE_P(winhttp, releaseFetchCases, winhttpClientTest);

TEST_F(winhttpClientTest, OnlyHttpsAddressesAreAsked) {
  httpRequest r = request("");
  r.url = "http://" + origin().substr(std::string("https://").size()) + "/kyiv/3.1/calendar.ics";
  const auto refused = get(r);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, errorKind::plain);
}

// The region page download through WinHTTP, at the demo build's own
// schedule service host (the stand-in on 47443).
class winhttpIncidentsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& path : paths_) {
      EXPECT_EQ(testing::standin(L"DELETE", "/_standin/scenario?path=" + path).status, 204u);
    }
  }
  // The next requests of the region's page get the scenario's fields.
  void answer(const std::string& region, const std::string& fields) {
    paths_.push_back("/" + region);
    const auto a = testing::standin(L"POST", "/_standin/scenario",
                                    R"({"path":"/)" + region + "\"," + fields + "}");
    ASSERT_EQ(a.status, 204u) << a.body;
  }

  winhttpClient client_;
  std::vector<std::string> paths_;
};

TEST_F(winhttpIncidentsTest, PageIsReadAndRefusalsAreJudgedByStatus) {
  const instant now = clockNow();
  const auto page = fetchIncidents(client_, {}, "ternopilska-oblast", now);
  ASSERT_TRUE(page) << page.error().text;
  EXPECT_EQ(page->Region, "ternopilska-oblast");
  EXPECT_EQ(page->Notices.size(), 4u);

  answer("cherkaska-oblast", R"("status":301,"redirect":"/kyiv")");
  const auto moved = fetchIncidents(client_, {}, "cherkaska-oblast", now);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text, "HTTP 301");
  EXPECT_EQ(moved.error().kind, errorKind::plain);

  answer("mykolaivska-oblast", R"("status":503)");
  const auto busy = fetchIncidents(client_, {}, "mykolaivska-oblast", now);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, errorKind::throttled);
  EXPECT_EQ(busy.error().status, 503);
  EXPECT_EQ(busy.error().until, now + 120s);
}

}  // namespace
}  // namespace kestro
