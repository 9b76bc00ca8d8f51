#include "cadence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "settings.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

TEST(RetryAt, Forms) {
  const instant now = utc(2025, 3, 1, 8);
  const instant fallback = now + 120s;
  const struct {
    const char* value;
    instant want;
  } cases[] = {
      {"45", now + 45s},
      {" \t45 ", now + 45s},
      {"0045", now + 45s},
      {"2147483647", now + 2147483647s},
      {"2147483648", fallback},
      {"99999999999999999999", fallback},
      {"0", fallback},
      {"-5", fallback},
      {"4.5", fallback},
      {"", fallback},
      {"soon", fallback},
      {"Sat, 01 Mar 2025 09:00:00 GMT", utc(2025, 3, 1, 9)},
      {" Sat, 01 Mar 2025 09:00:00 GMT\r\n", utc(2025, 3, 1, 9)},
      {"Sat, 01 Mar 2025 08:00:00 GMT", fallback},  // not after now
      {"Sat, 01 Mar 2025 07:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 09:00:00 CET", fallback},
      {"Sat, 1 Mar 2025 09:00:00 GMT", fallback},
      {"Sat, 29 Feb 2025 09:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 24:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 09:00:00 GMT x", fallback},
      {"Saturday, 01-Mar-25 09:00:00 GMT", utc(2025, 3, 1, 9)},
      {"Saturday, 01-Mar-25 09:00:00 UTC", utc(2025, 3, 1, 9)},
      {"Thursday, 01-Mar-75 09:00:00 GMT", utc(2075, 3, 1, 9)},
      {"Sunday, 01-Mar-99 09:00:00 GMT", fallback},  // 1999, not 2099
      {"Sat, 01-Mar-25 09:00:00 GMT", fallback},
      {"Sat Mar  1 09:00:00 2025", utc(2025, 3, 1, 9)},
      {"Tue Mar 11 09:00:00 2025", utc(2025, 3, 11, 9)},
      {"Sat Mar 1 09:00:00 2025", fallback},
      {"Sat Mar  1 09:00:00 2025 GMT", fallback},
      // No upper bound; past the range of an instant it saturates.
      {"Wed, 01 Mar 2062 09:00:00 GMT", utc(2062, 3, 1, 9)},
      {"Fri, 31 Dec 9999 23:59:59 GMT", instant::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(retryAt(c.value, now), c.want) << '"' << c.value << '"';
}

}  // namespace
}  // namespace kestro
