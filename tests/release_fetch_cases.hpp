#pragma once
// What fetchReleaseBytes takes from the release site, run with every
// httpClient against the stand-in: a test file instantiates releaseFetchCases
// with the fixture it gives httpClientCases (base/http_client_cases.hpp).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "base/http_client_cases.hpp"
#include "online_update.hpp"

namespace kestro {

template <typename Fixture>
class releaseFetchCases : public Fixture {};

TYPED_TEST_SUITE_P(releaseFetchCases);

TYPED_TEST_P(releaseFetchCases, OnlyAPlainAnswerOfTheAllowedSizeIsTaken) {
  constexpr std::string_view kUnexpected = "unexpected release response";
  struct {
    const char* path;
    // largest is a bound that may be met exactly, as 16384 bytes under 16384 show; exact demands
    // one size, and 0 there demands none.
    std::size_t largest, exact;
    std::string_view error;  // "" when the body is taken
  } const cases[] = {
      {"/_standin/bytes/16384", 16384, 0, ""},
      {"/_standin/bytes/300", 16384, 300, ""},
      {"/_standin/fault?bodyBytes=300&header=Content-Encoding:%20identity", 300, 300, ""},
      // Announced longer than allowed, or longer or shorter than the exact size.
      {"/_standin/bytes/16385", 16384, 0, kUnexpected},
      {"/_standin/bytes/301", 300, 300, kUnexpected},
      {"/_standin/bytes/299", 300, 300, kUnexpected},
      {"/_standin/redirect?to=/_standin/bytes/300", 16384, 0, kUnexpected},
      {"/_standin/status/304", 16384, 0, kUnexpected},
      {"/_standin/status/404", 16384, 0, kUnexpected},
      {"/_standin/fault?bodyBytes=300&gzip=true", 16384, 0, kUnexpected},
      {"/_standin/fault?bodyBytes=300&header=Content-Encoding:%20IDENTITY", 16384, 0, kUnexpected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // this-> is required because client_ and origin() come from a base class that depends on the
    // template parameter.
    const auto body =
        fetchReleaseBytes(this->client_, {}, this->origin() + c.path, c.largest, c.exact);
    if (c.error.empty()) {
      ASSERT_TRUE(body) << body.error().text;
      // With exact at 0 the body is expected to fill the limit, so such a row must serve precisely
      // largest bytes.
      EXPECT_EQ(body->size(), c.exact != 0 ? c.exact : c.largest);
    } else {
      ASSERT_FALSE(body) << body->size() << " bytes taken";
      EXPECT_EQ(body.error().text, c.error);
    }
  }
}

TYPED_TEST_P(releaseFetchCases, AsksWithoutCacheOrCompressionUnderItsOwnName) {
  const auto echo = fetchReleaseBytes(this->client_, {}, this->origin() + "/_standin/headers",
                                      kReleaseFeedLimit, 0);
  ASSERT_TRUE(echo) << echo.error().text;
  EXPECT_NE(echo->find("Cache-Control: no-cache\n"), std::string::npos) << *echo;
  EXPECT_NE(echo->find("User-Agent: KestroTray/3.1.0\n"), std::string::npos) << *echo;
  EXPECT_EQ(echo->find("Accept-Encoding"), std::string::npos) << *echo;
}

// A new test has to be named here too, since instantiation works from this list.
REGISTER_TYPED_TEST_SUITE_P(releaseFetchCases, OnlyAPlainAnswerOfTheAllowedSizeIsTaken,
                            AsksWithoutCacheOrCompressionUnderItsOwnName);

}  // namespace kestro
