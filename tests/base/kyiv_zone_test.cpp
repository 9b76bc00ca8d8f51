#include "kyiv_zone.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kestro {

extern const std::uint8_t kKyivTzif[];
extern const std::size_t kKyivTzifSize;

namespace {

using namespace std::chrono;
using testing::utc;

localTime kyivAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
  return localTime{local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi}};
}

// The machine's zone is set far from Kyiv: nothing below may depend on it.
class KyivZone : public ::testing::Test {
 protected:
  testing::farFromKyiv zone_;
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
    instant spring = utc(c.year, 3, c.springDay, 1);
    instant autumn = utc(c.year, 10, c.autumnDay, 1);
    EXPECT_EQ(zone.offsetAt(spring - 1ns), 2h);
    EXPECT_EQ(zone.offsetAt(spring), 3h);
    EXPECT_EQ(zone.offsetAt(autumn - 1ns), 3h);
    EXPECT_EQ(zone.offsetAt(autumn), 2h);

    // Midnights on both sides of each change, and the day of the change itself.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 1, 1)), utc(c.year - 1, 12, 31, 22));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay)), utc(c.year, 3, c.springDay - 1, 22));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay + 1)), utc(c.year, 3, c.springDay, 21));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 7, 1)), utc(c.year, 6, 30, 21));
    EXPECT_EQ(zone.toLocal(utc(c.year, 6, 30, 21)), kyivAt(c.year, 7, 1));
    EXPECT_EQ(zone.toLocal(utc(c.year, 12, 31, 22)), kyivAt(c.year + 1, 1, 1));

    // 03:30 does not exist in spring: it is read with the winter offset,
    // giving 04:30 summer time. In autumn it occurs twice: the later one counts.
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 3, c.springDay, 3, 30)),
              utc(c.year, 3, c.springDay, 1, 30));
    EXPECT_EQ(zone.toLocal(utc(c.year, 3, c.springDay, 1, 30)),
              kyivAt(c.year, 3, c.springDay, 4, 30));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 10, c.autumnDay, 3, 30)),
              utc(c.year, 10, c.autumnDay, 1, 30));
    EXPECT_EQ(zone.fromLocal(kyivAt(c.year, 10, c.autumnDay, 2, 59)),
              utc(c.year, 10, c.autumnDay - 1, 23, 59));
  }
}

TEST_F(KyivZone, FractionsSurviveTheRoundTrip) {
  instant t = utc(2026, 5, 4, 12) + 123456789ns;
  EXPECT_EQ(kyivZone().fromLocal(kyivZone().toLocal(t)), t);
  instant before1970 = utc(1969, 12, 31, 23, 59, 59) + 500ms;
  EXPECT_EQ(kyivZone().fromLocal(kyivZone().toLocal(before1970)), before1970);
}

TEST_F(KyivZone, RuleAloneAgreesWithTheCarriedData) {
  auto rule = timeZone::fromPosixRule("EET-2EEST,M3.5.0/3,M10.5.0/4");
  ASSERT_TRUE(rule);
  for (instant t = utc(1997, 1, 1); t < utc(2101, 1, 1); t += days{1}) {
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
  version1[4] = 0;
  EXPECT_FALSE(timeZone::fromTzif(version1));
  EXPECT_FALSE(timeZone::fromPosixRule("EET"));
  EXPECT_FALSE(timeZone::fromPosixRule("EET-2EEST,M13.5.0,M10.5.0"));
}

TEST_F(KyivZone, MachineOffsetFollowsTheMachineZone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the machine zone from its settings; TZ is a C runtime emulation";
#endif
  EXPECT_EQ(machineOffset(utc(2025, 1, 15, 12)), -8h);
  EXPECT_EQ(machineOffset(utc(2025, 7, 15, 12)), -7h);
}

}  // namespace
}  // namespace kestro
