// The WinHTTP client against the stand-in, which the test harness starts
// outside Wine on 127.0.0.1:47443 (scripts/standin start) with a certificate
// from the test authority that the machine trusts.

#include "http_windows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/http_client_cases.hpp"
#include "release_fetch_cases.hpp"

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

}  // namespace
}  // namespace kestro
