/*
 * Checks the conversion between UTC and Kyiv time, the reading of zone data and rules, and the RFC
 * 3339 text form of times. The zone tests share a fixture that moves the machine's zone to the
 * American west coast, and compare kyivZone() with fixed dates and with a zone built from a rule
 * alone. The Rfc3339 tests need no zone: they pass offsets directly, and parsed values are
 * formatted again to show that both directions agree.
 */
#include "kyiv_zone.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "test_support.hpp"

namespace kestro {

// Declared outside the unnamed namespace, since inside it these names would have internal linkage
// and not refer to the array defined elsewhere.
extern const std::uint8_t kKyivTzif[];
extern const std::size_t kKyivTzifSize;

namespace {

using namespace std::chrono;

instant utcAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return instant{sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s}};
}
// Builds a wall clock reading with no zone attached. It becomes a moment only through fromLocal().
localTime kyivAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
  return localTime{local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi}};
}

// Changing TZ is not enough by itself: the C runtime has to be told to read the variable again.
void reloadMachineZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// The machine's zone is set far from Kyiv: nothing below may depend on it.
class KyivZone : public ::testing::Test {
 protected:
  void SetUp() override { reloadMachineZone(); }
  // The order matters: the variable is put back first, and the reload then makes the C runtime
  // take up the former zone for the tests that follow.
  void TearDown() override {
    tz_.reset();
    reloadMachineZone();
  }
  // Set during construction, before SetUp() reloads the zone. It is optional so that TearDown()
  // can end it early.
  std::optional<testing::scopedEnv> tz_{std::in_place, "TZ", "PST8PDT"};
};

struct changeCase {
  int year;
  unsigned springDay;  // last Sunday of March: 03:00 EET becomes 04:00 EEST (01:00 UTC)
  unsigned autumnDay;  // last Sunday of October: 04:00 EEST becomes 03:00 EET (01:00 UTC)
};

constexpr changeCase kChanges[] = {
    {2025, 30, 26}, {2026, 29, 25},
    {2027, 28, 31}, {2045, 26, 29},  // past the listed transitions: from the zone's rule
    {2099, 29, 25},
};

TEST_F(KyivZone, ClockChangesAndMidnights) {
  const timeZone& zone = kyivZone();
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.year);
    instant spring = utcAt(c.year, 3, c.springDay, 1);
    instant autumn = utcAt(c.year, 10, c.autumnDay, 1);
    // The new offset applies from the very nanosecond of the change, not after it.
    EXPECT_EQ(zone.offsetAt(spring - 1ns), 2h);
    EXPECT_EQ(zone.offsetAt(spring), 3h);
    EXPECT_EQ(zone.offsetAt(autumn - 1ns), 3h);
    EXPECT_EQ(zone.offsetAt(autumn), 2h);

    // Midnights on both sides of each change, and the day of the change itself.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 1, 1)), utcAt(c.year - 1, 12, 31, 22));
    // Midnight on the day of the change still has the winter offset, so it is 22:00 UTC the day
    // before. The next midnight is at 21:00 UTC.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay)),
              utcAt(c.year, 3, c.springDay - 1, 22));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay + 1)),
              utcAt(c.year, 3, c.springDay, 21));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 7, 1)), utcAt(c.year, 6, 30, 21));
    EXPECT_EQ(zone.toLocal(utcAt(c.year, 6, 30, 21)), kyivAt(c.year, 7, 1));
    EXPECT_EQ(zone.toLocal(utcAt(c.year, 12, 31, 22)), kyivAt(c.year + 1, 1, 1));

    // 03:30 does not exist in spring: it is read with the winter offset,
    // giving 04:30 summer time. In autumn it occurs twice: the later one counts.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay, 3, 30)),
              utcAt(c.year, 3, c.springDay, 1, 30));
    // A time in the skipped hour therefore does not survive a round trip: 03:30 comes back as
    // 04:30.
    EXPECT_EQ(zone.toLocal(utcAt(c.year, 3, c.springDay, 1, 30)),
              kyivAt(c.year, 3, c.springDay, 4, 30));
    // In autumn 03:30 is 00:30 UTC with the summer offset and 01:30 UTC with the winter one.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 10, c.autumnDay, 3, 30)),
              utcAt(c.year, 10, c.autumnDay, 1, 30));
    // 02:59 lies before the repeated hour, so it is read with the summer offset: 23:59 UTC the day
    // before.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 10, c.autumnDay, 2, 59)),
              utcAt(c.year, 10, c.autumnDay - 1, 23, 59));
  }
}

TEST_F(KyivZone, FractionsSurviveTheRoundTrip) {
  instant t = utcAt(2026, 5, 4, 12) + 123456789ns;
  EXPECT_EQ(kyivZone().fromLocal(kyivZone().toLocal(t)), t);
  // Lies half a second before the epoch, so its count is negative. Rounding towards zero would
  // move it into the first second of 1970; the split into seconds and fraction has to round down.
  instant before1970 = utcAt(1969, 12, 31, 23, 59, 59) + 500ms;
  EXPECT_EQ(kyivZone().fromLocal(kyivZone().toLocal(before1970)), before1970);
}

TEST_F(KyivZone, RuleAloneAgreesWithTheCarriedData) {
  // POSIX rules count offsets westward, so EET-2 means two hours ahead of UTC. M3.5.0/3 is the
  // last Sunday of March at 03:00 local time.
  auto rule = timeZone::fromPosixRule("EET-2EEST,M3.5.0/3,M10.5.0/4");
  ASSERT_TRUE(rule);
  for (instant t = utcAt(1997, 1, 1); t < utcAt(2101, 1, 1); t += days{1}) {
    // The two samples, 00:30 and 01:30 UTC, lie on either side of the hour at which the clocks
    // change. ASSERT stops at the first difference among some 76,000 comparisons.
    for (auto at : {t + 30min, t + 90min}) {
      ASSERT_EQ(rule->offsetAt(at), kyivZone().offsetAt(at)) << formatRfc3339(at, 0s, true, false);
    }
  }
}

TEST_F(KyivZone, BrokenZoneDataIsRefused) {
  std::span<const std::uint8_t> data{kKyivTzif, kKyivTzifSize};
  EXPECT_TRUE(timeZone::fromTzif(data));
  EXPECT_FALSE(timeZone::fromTzif(data.first(100)));
  EXPECT_FALSE(timeZone::fromTzif({}));
  std::vector<std::uint8_t> version1(data.begin(), data.end());
  // Byte 4 follows the four letters "TZif" and holds the format version; zero marks version 1,
  // which is refused.
  version1[4] = 0;
  EXPECT_FALSE(timeZone::fromTzif(version1));
  EXPECT_FALSE(timeZone::fromPosixRule("EET"));
  EXPECT_FALSE(timeZone::fromPosixRule("EET-2EEST,M13.5.0,M10.5.0"));
}

TEST_F(KyivZone, MachineOffsetFollowsTheMachineZone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the machine zone from its settings; TZ is a C runtime emulation";
#endif
  // PST8PDT is eight hours behind UTC in winter and seven in summer. This relies on SetUp() having
  // reloaded the zone.
  EXPECT_EQ(machineOffset(utcAt(2025, 1, 15, 12)), -8h);
  EXPECT_EQ(machineOffset(utcAt(2025, 7, 15, 12)), -7h);
}

TEST(Rfc3339, Format) {
  struct formatCase {
    instant t;
    seconds offset;
    // useZ wins over the offset and writes the clock in UTC. The fraction loses its trailing
    // zeros, so 120 ms is .12, and it is left out when it is zero.
    bool useZ, fraction;
    std::string_view text;
  };
  const formatCase cases[] = {
      {utcAt(2025, 3, 30, 1, 30), 3h, false, false, "2025-03-30T04:30:00+03:00"},
      {utcAt(2025, 3, 30, 1, 30), 3h, true, false, "2025-03-30T01:30:00Z"},
      {utcAt(2025, 1, 1) + 123456789ns, 0s, true, true, "2025-01-01T00:00:00.123456789Z"},
      {utcAt(2025, 1, 1) + 120ms, 2h, false, true, "2025-01-01T02:00:00.12+02:00"},
      {utcAt(2025, 1, 1) + 120ms, 2h, false, false, "2025-01-01T02:00:00+02:00"},
      {utcAt(2025, 1, 1), 0s, true, true, "2025-01-01T00:00:00Z"},
      {utcAt(2025, 1, 1), -8h, false, false, "2024-12-31T16:00:00-08:00"},
      {utcAt(2025, 1, 1), 0s, false, false, "2025-01-01T00:00:00+00:00"},
      // An offset with seconds is cut to minutes, and so is the clock.
      {utcAt(1900, 1, 1), 2h + 2min + 4s, false, false, "1900-01-01T02:02:00+02:02"},
      {utcAt(1969, 12, 31, 23, 59, 59) + 500ms, 0s, true, true, "1969-12-31T23:59:59.5Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRfc3339(c.t, c.offset, c.useZ, c.fraction), c.text);
  }
}

TEST(Rfc3339, ParseAcceptsAndRoundTrips) {
  struct parseCase {
    std::string_view text;
    instant at;
    seconds offset;
    bool utc;
  };
  const parseCase cases[] = {
      {"2025-03-30T04:30:00+03:00", utcAt(2025, 3, 30, 1, 30), 3h, false},
      {"2025-03-30T01:30:00.5Z", utcAt(2025, 3, 30, 1, 30) + 500ms, 0s, true},
      {"2024-02-29T00:00:00.000000001Z", utcAt(2024, 2, 29) + 1ns, 0s, true},
      {"2025-01-01T00:00:00-00:30", utcAt(2025, 1, 1, 0, 30), -30min, false},
      {"1970-01-01T00:00:00Z", utcAt(1970, 1, 1), 0s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parseRfc3339(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at, c.at);
    EXPECT_EQ(parsed->offset, c.offset);
    EXPECT_EQ(parsed->utc, c.utc);
    // Holds only for texts in the form the formatter writes: a fraction such as .50 would parse
    // but come back as .5.
    EXPECT_EQ(formatRfc3339(parsed->at, parsed->offset, parsed->utc, true), c.text);
  }
}

// A fraction may have one to nine digits, the offset needs its colon, and T and Z must be upper
// case. Blanks around the text are not skipped.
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
  // An instant counts nanoseconds since 1970 in 64 bits, which reach about 292 years each way.
  // These are the last and the first whole seconds that fit.
  EXPECT_TRUE(parseRfc3339("2262-04-11T23:47:16Z"));
  EXPECT_TRUE(parseRfc3339("1677-09-21T00:12:44Z"));
}

}  // namespace
}  // namespace kestro
