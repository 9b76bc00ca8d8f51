/*
 * Checks the conversions between text and instant, a nanosecond count that reaches from 1677 to
 * 2262. formatRfc3339 and parseRfc3339 are tested alone, against each other and at both ends of
 * the range, followed by the clamping arithmetic. retryAt turns a number of seconds or an HTTP
 * date into the moment to try again. It takes the current time as an argument, so its results do
 * not depend on the machine's clock.
 */
#include "time.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testing::utc;

// Without Z the offset is added to the clock and written after it, so midnight at -08:00 falls on
// the day before. Fractions lose their trailing zeros, 120 ms becoming .12, and a zero fraction is
// left out. Half a second before 1970 is a negative count that must round down: cutting toward
// zero would give 00:00:00.
TEST(Rfc3339, Format) {
  struct formatCase {
    instant t;
    seconds offset;
    // With useZ the offset is ignored: 01:30 UTC with 3h prints 01:30:00Z. Without it a zero
    // offset is written as +00:00.
    bool useZ, fraction;
    std::string_view text;
  };
  const formatCase cases[] = {
      {utc(2025, 3, 30, 1, 30), 3h, false, false, "2025-03-30T04:30:00+03:00"},
      {utc(2025, 3, 30, 1, 30), 3h, true, false, "2025-03-30T01:30:00Z"},
      {utc(2025, 1, 1) + 123456789ns, 0s, true, true, "2025-01-01T00:00:00.123456789Z"},
      {utc(2025, 1, 1) + 120ms, 2h, false, true, "2025-01-01T02:00:00.12+02:00"},
      {utc(2025, 1, 1) + 120ms, 2h, false, false, "2025-01-01T02:00:00+02:00"},
      {utc(2025, 1, 1), 0s, true, true, "2025-01-01T00:00:00Z"},
      {utc(2025, 1, 1), -8h, false, false, "2024-12-31T16:00:00-08:00"},
      {utc(2025, 1, 1), 0s, false, false, "2025-01-01T00:00:00+00:00"},
      // An offset with seconds is cut to minutes, and so is the clock.
      {utc(1900, 1, 1), 2h + 2min + 4s, false, false, "1900-01-01T02:02:00+02:02"},
      {utc(1969, 12, 31, 23, 59, 59) + 500ms, 0s, true, true, "1969-12-31T23:59:59.5Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRfc3339(c.t, c.offset, c.useZ, c.fraction), c.text);
  }
}

// The sign of an offset covers its minutes too: 00:00 at -00:30 is 00:30 UTC.
TEST(Rfc3339, ParseAcceptsAndRoundTrips) {
  struct parseCase {
    std::string_view text;
    instant at;
    seconds offset;
    bool utc;
  };
  const parseCase cases[] = {
      {"2025-03-30T04:30:00+03:00", utc(2025, 3, 30, 1, 30), 3h, false},
      {"2025-03-30T01:30:00.5Z", utc(2025, 3, 30, 1, 30) + 500ms, 0s, true},
      {"2024-02-29T00:00:00.000000001Z", utc(2024, 2, 29) + 1ns, 0s, true},
      {"2025-01-01T00:00:00-00:30", utc(2025, 1, 1, 0, 30), -30min, false},
      {"1970-01-01T00:00:00Z", utc(1970, 1, 1), 0s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parseRfc3339(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at, c.at);
    EXPECT_EQ(parsed->offset, c.offset);
    EXPECT_EQ(parsed->utc, c.utc);
    // The text comes back unchanged because no fraction in the table ends in a zero, which
    // formatting would drop. The utc flag brings back the Z.
    EXPECT_EQ(formatRfc3339(parsed->at, parsed->offset, parsed->utc, true), c.text);
  }
}

// The form is strict: capital T and Z, two-digit fields, a colon in the offset and one to nine
// digits after the point. Second 60 is refused, so leap seconds cannot be read.
TEST(Rfc3339, ParseRejects) {
  const std::string_view cases[] = {
      "",
      "2025-02-29T00:00:00Z",  // not a leap year
      "2025-13-01T00:00:00Z",
      "2025-00-01T00:00:00Z",
      "2025-04-31T00:00:00Z",
      "2025-01-01T24:00:00Z",
      "2025-01-01T00:60:00Z",
      "2025-01-01T00:00:60Z",
      "2025-01-01T00:00:00+24:00",
      "2025-01-01T00:00:00+01:60",
      "2025-01-01 00:00:00Z",
      "2025-01-01t00:00:00z",
      "2025-01-01T00:00:00",
      "2025-01-01T00:00:00+0300",
      "2025-01-01T00:00:00+03",
      "2025-01-01T00:00:00.Z",
      "2025-01-01T00:00:00.1234567890Z",
      "2025-01-01T00:00:00Z ",
      " 2025-01-01T00:00:00Z",
      "2025-1-01T00:00:00Z",
      "+2025-01-01T00:00:00Z",
      "2025-01-01T00:00:00,5Z",
      // Outside the range of an instant.
      "9999-12-31T23:59:59Z",
      "1600-01-01T00:00:00Z",
      "2262-04-12T00:00:00Z",
  };
  for (auto text : cases) EXPECT_FALSE(parseRfc3339(text)) << text;
  // These whole seconds lie less than one second inside the two ends and must still be accepted.
  EXPECT_TRUE(parseRfc3339("2262-04-11T23:47:16Z"));
  EXPECT_TRUE(parseRfc3339("1677-09-21T00:12:44Z"));
}

TEST(Rfc3339, EdgesOfTheRange) {
  // The first and last moments an instant holds, and the days around them,
  // in both directions and at offsets that push the clock past the range.
  const struct {
    // kEarliest is one above the lowest 64-bit count, which is left to kNoTime.
    instant at;
    seconds offset;
    bool useZ;
    std::string_view text;
  } cases[] = {
      {kEarliest, 0s, true, "1677-09-21T00:12:43.145224193Z"},
      {kLatest, 0s, true, "2262-04-11T23:47:16.854775807Z"},
      {kLatest, 3h, false, "2262-04-12T02:47:16.854775807+03:00"},
      {kEarliest, -10h, false, "1677-09-20T14:12:43.145224193-10:00"},
  };
  for (const auto& c : cases) {
    // The printed clock may lie outside the range although the moment does not: kLatest at +03:00
    // shows 12 April. Adding the offset to the nanosecond count itself would overflow here.
    EXPECT_EQ(formatRfc3339(c.at, c.offset, c.useZ, true), c.text);
    const auto parsed = parseRfc3339(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->at, c.at) << c.text;
  }
  // One nanosecond further is outside, and so is "no time" itself.
  EXPECT_FALSE(parseRfc3339("1677-09-21T00:12:43.145224192Z"));
  EXPECT_FALSE(parseRfc3339("2262-04-11T23:47:16.854775808Z"));
}

// Sums past an end stop at that end instead of wrapping. kNoTime moved back by a second gives
// kEarliest, an ordinary moment, and no longer counts as zero.
TEST(Instants, ArithmeticHoldsAtTheEnds) {
  EXPECT_EQ(addClamped(kLatest - 1min, 15min), kLatest);
  EXPECT_EQ(addClamped(kEarliest + 1min, -15min), kEarliest);
  EXPECT_EQ(addClamped(kNoTime, -1s), kEarliest);
  EXPECT_EQ(addClamped(utc(2025, 3, 1), 15min), utc(2025, 3, 1, 0, 15));
  // sys_days counts days and so holds years an instant cannot. clampToInstant moves them to the
  // nearer end, while toInstant gives nothing.
  EXPECT_EQ(clampToInstant(sys_days{year{1000} / 1 / 1}), kEarliest);
  EXPECT_EQ(clampToInstant(sys_days{year{3000} / 1 / 1}), kLatest);
  EXPECT_FALSE(toInstant(sys_days{year{1000} / 1 / 1}));
  // The Unix epoch is an ordinary moment, not "no time".
  EXPECT_FALSE(isZero(utc(1970, 1, 1)));
  EXPECT_TRUE(isZero(kNoTime));
}

// A number counts as seconds from 1 to 2147483647. The dates come in the three HTTP forms, and the
// asctime one pads a one-digit day with a second space, so "Mar 1" with one space is refused.
TEST(RetryAt, Forms) {
  const instant now = utc(2025, 3, 1, 8);
  // Not passed to retryAt: 120 seconds is its own default, used when the value is unreadable or
  // gives a moment that is not after now. A two-digit year is read near now: 75 becomes 2075, 50
  // years ahead, but 99 would be 74 years ahead and becomes 1999, which is past.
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
      {"Fri, 31 Dec 9999 23:59:59 GMT", kLatest},
      {"Sun, 06 Nov 3988 08:49:37 GMT", kLatest},
      // Before the range: in the past, so the default wait.
      {"Mon, 01 Jan 1000 00:00:00 GMT", fallback},
      // Leading zeros do not make a number a date.
      {"00000000045", now + 45s},
      {"000000000000000000000000045", now + 45s},
  };
  for (const auto& c : cases) EXPECT_EQ(retryAt(c.value, now), c.want) << '"' << c.value << '"';
}

}  // namespace
}  // namespace kestro
