/*
 * Checks the title, detail line and warning shown while a machine runs on battery. batteryOutlook
 * compares the estimated time left with the end of the scheduled outage around the given time, and
 * the reminders already shown decide whether it still warns. The time, charge and schedule are
 * arguments, so each case sets its own moment.
 */
#include "battery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Kyiv wall clock on 2025-03-01 (UTC+2); hour 24 is the next midnight.
instant kyiv(int h, int mi = 0, int s = 0) {
  // Adding the hours to a local day lets hour 24 work without a special case.
  return kyivZone().fromLocal(
      localTime{local_days{year{2025} / 3 / 1} + hours{h} + minutes{mi} + seconds{s}});
}

// The entry from 17:00 to 17:30 lies inside the possible one and must not shorten the stretch. The
// save time is a parameter because the age of a snapshot decides whether its end is used.
snapshot schedule(instant saved) {
  // 14:00-16:00 definite, then a possible outage right after it: one outage
  // until 18:00. 22:00-24:00 stands apart.
  return {"kyiv",
          "3.1",
          saved,
          {{kyiv(14), kyiv(16), false},
           {kyiv(16), kyiv(18), true},
           {kyiv(17), kyiv(17, 30), false},
           {kyiv(22), kyiv(24), false}}};
}

// 18:00 Kyiv is 16:00Z.
const std::string kKey = "kyiv/3.1/1740844800/battery";

struct outlookCase {
  const char* name;
  instant now;
  // Both 255 and -1 appear as an unknown charge, which leaves the figure out of the title.
  int percent;
  // Seconds of charge left, with -1 for no estimate.
  std::int64_t left;
  bool failed;
  bool shown;  // the warning's key is in the reminders shown
  // 0 is Russian, 1 Ukrainian and 2 English.
  int lang;
  std::string title, detail;
  bool warn;
  // A key is present in the cases where an outage end was found, whether or not a warning is due.
  bool keyed;
};

TEST(BatteryOutlook, Table) {
  // At 15:00 the end is three hours away, so 10800 seconds are enough and 10799 are not. The
  // latter show as 2 h 59 min because leftover seconds are dropped, not rounded.
  const outlookCase cases[] = {
      {"lasts", kyiv(15), 64, 3 * 3600 + 600, false, false, 0, "От батареи · 64 %",
       "Заряда на 3 ч 10 мин · свет по графику в 18:00", false, true},
      {"exactly to the end", kyiv(15), 64, 3 * 3600, false, false, 2, "On battery · 64%",
       "Battery for 3 h · power due at 18:00", false, true},
      {"a second short", kyiv(15), 64, 3 * 3600 - 1, false, false, 2, "On battery · 64%",
       "Battery for 2 h 59 min · not enough until 18:00", true, true},
      {"not enough", kyiv(15), 64, 45 * 60 + 59, false, false, 2, "On battery · 64%",
       "Battery for 45 min · not enough until 18:00", true, true},
      {"not enough, Ukrainian", kyiv(15), 100, 45 * 60, false, false, 1, "Від батареї · 100 %",
       "Заряду на 45 хв · не вистачить до 18:00", true, true},
      {"warned once", kyiv(15), 64, 45 * 60, false, true, 2, "On battery · 64%",
       "Battery for 45 min · not enough until 18:00", false, true},
      {"unknown estimate", kyiv(17, 10), 255, -1, false, false, 0, "От батареи",
       "Свет по графику в 18:00", false, true},
      {"midnight end", kyiv(23), -1, 30, false, false, 2, "On battery",
       "Battery for < 1 min · not enough until 00:00", true, true},
      {"not in the schedule", kyiv(19), 5, -1, false, false, 1, "Від батареї · 5 %",
       "Не за графіком", false, false},
      {"failed download", kyiv(15), 64, 45 * 60, true, false, 0, "От батареи · 64 %",
       "Заряда на 45 мин", false, false},
      {"nothing applies", kyiv(15), -1, -1, true, false, 2, "On battery", "", false, false},
  };
  for (const outlookCase& c : cases) {
    notices sent;
    if (c.shown) sent[kKey] = 1;
    // The snapshot is ten minutes old in each case, so its age decides nothing here.
    const batteryView v =
        batteryOutlook(c.now, c.percent, c.left, c.failed, sent, schedule(c.now - 10min), c.lang);
    EXPECT_EQ(v.title, c.title) << c.name;
    EXPECT_EQ(v.detail, c.detail) << c.name;
    EXPECT_EQ(v.warn, c.warn) << c.name;
    EXPECT_EQ(v.key.has_value(), c.keyed) << c.name;
  }
}

TEST(BatteryOutlook, KeyAndFigures) {
  const batteryView v = batteryOutlook(kyiv(15), 64, 2700, false, {}, schedule(kyiv(14, 50)), 2);
  ASSERT_TRUE(v.end && v.left && v.lasts && v.key);
  EXPECT_EQ(*v.end, kyiv(18));
  EXPECT_EQ(*v.left, 2700);
  EXPECT_FALSE(*v.lasts);
  // The third part of the key is the outage's end in Unix seconds, so an outage with another end
  // gets a key of its own.
  EXPECT_EQ(*v.key, kKey);
}

TEST(BatteryOutlook, UntrustedScheduleGivesNoEnd) {
  snapshot stale = schedule(kyiv(13, 49));  // 71 minutes before 15:00
  snapshot noRegion = schedule(kyiv(14, 50));
  noRegion.Region.clear();
  snapshot none;
  for (const snapshot* snap : {&stale, &noRegion, &none}) {
    const batteryView v = batteryOutlook(kyiv(15), 64, 60, false, {}, *snap, 2);
    EXPECT_FALSE(v.end);
    EXPECT_FALSE(v.key);
    EXPECT_EQ(v.detail, "Battery for 1 min");
  }
  // Exactly 70 minutes old is still trusted.
  EXPECT_TRUE(batteryOutlook(kyiv(15), 64, 60, false, {}, schedule(kyiv(13, 50)), 2).end);
}

// The first letter may take two bytes in UTF-8. For с both bytes change, from D1 81 to D0 A1, and
// і, ї and є lie at another distance from their capitals than а to я do.
TEST(WithCapital, LatinAndCyrillic) {
  EXPECT_EQ(withCapital("battery"), "Battery");
  EXPECT_EQ(withCapital("заряда"), "Заряда");
  EXPECT_EQ(withCapital("світло"), "Світло");
  EXPECT_EQ(withCapital("не"), "Не");
  EXPECT_EQ(withCapital("їжа"), "Їжа");
  EXPECT_EQ(withCapital("є"), "Є");
  EXPECT_EQ(withCapital("іти"), "Іти");
  EXPECT_EQ(withCapital(""), "");
  EXPECT_EQ(withCapital("18:00"), "18:00");
}

}  // namespace
}  // namespace kestro
