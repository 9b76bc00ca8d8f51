/*
 * Follows the power log from raw events to the texts shown to the user. powerOutages turns events
 * such as start, battery, mains, alive and exit into outages whose ends are marked exact or not.
 * outagesCsv and weekRows then set such outages beside the scheduled slots stored in the log.
 * Other tests cover the JSON form, the heartbeat of a run that left no exit, and the dropping of
 * old entries. Times are mostly built in UTC while days follow the Kyiv calendar, so a late UTC
 * evening already belongs to the next day.
 */
#include "power_log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using testing::utc;

// Times of day on 2025-03-01 in UTC.
instant at(int h, int mi, int s = 0) {
  return utc(2025, 3, 1, h, mi, s);
}

// A source or boot left out stands for a field the event does not carry, which is also what
// decodePowerLog gives for an unreadable Boot.
powerEvent ev(std::string_view kind, instant when, std::string_view source = {},
              instant boot = kNoTime) {
  return {when, std::string(kind), std::string(source), boot};
}

std::string clock(instant t) {
  // In a text such as 2025-03-01T10:10:00Z the eight characters from index 11 are the time of day.
  return formatRfc3339(t, 0s, true, false).substr(11, 8);
}

// "10:10:00-10:40:00~ battery": "~" after a time that is not exact, "?" for
// an unknown end.
std::string shown(const std::vector<outage>& outages) {
  std::string out;
  for (const outage& o : outages) {
    if (!out.empty()) out += ", ";
    out += clock(o.from) + (o.fromExact ? "" : "~") + "-";
    // An unknown end prints as a bare question mark, whatever toExact says.
    out += isZero(o.to) ? "?" : clock(o.to) + (o.toExact ? "" : "~");
    out += o.ongoing ? " ongoing" : "";
    out += o.battery ? " battery" : " stop";
  }
  return out;
}

struct outagesCase {
  const char* name;
  // Kept in file order, which matters for equal times. In the last case mains and exit share
  // 10:40, and mains has to be taken first for the outage to get an exact end.
  std::vector<powerEvent> events;
  std::string expected;
};

// When a run has no exit, its last heartbeat and the next boot time tell whether the machine was
// off. A heartbeat at 10:30 and a boot at 11:58 give a stop with both ends approximate. A boot at
// 10:34:59, 4 min 59 s after the heartbeat, gives none, and neither does a start without a boot
// time.
TEST(PowerOutages, Table) {
  // A later start that repeats this boot time means the machine kept running and just the program
  // was restarted.
  const instant oldBoot = at(9, 0);
  // Joining comes before dropping short outages. Stretches of 30 and 20 seconds with a 30 second
  // gap become one of 80 seconds and stay, while 30 seconds alone are dropped. A gap of 1 min 59 s
  // joins two outages and one of exactly two minutes keeps them apart.
  const outagesCase cases[] = {
      {"a battery stretch",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("mains", at(10, 40)), ev("exit", at(11, 0))},
       "10:10:00-10:40:00 battery"},
      {"a flicker is dropped",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("mains", at(10, 10, 30)), ev("exit", at(11, 0))},
       ""},
      {"flickers close together are one outage, long enough to keep",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("mains", at(10, 10, 30)), ev("battery", at(10, 11)), ev("mains", at(10, 11, 20))},
       "10:10:00-10:11:20 battery"},
      {"outages under two minutes apart merge",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("mains", at(10, 20)), ev("battery", at(10, 21, 59)), ev("mains", at(10, 30)),
        ev("battery", at(10, 32)), ev("mains", at(10, 40))},
       "10:10:00-10:30:00 battery, 10:32:00-10:40:00 battery"},
      {"a laptop shut down on battery and started on mains",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)), ev("exit", at(10, 30)),
        ev("start", at(12, 0), "mains", at(11, 59))},
       "10:10:00-12:00:00~ battery"},
      {"a UPS that ran out",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("alive", at(10, 25)), ev("start", at(12, 0), "mains", at(11, 58))},
       "10:10:00-12:00:00~ battery"},
      {"a desktop stop",
       {ev("start", at(10, 0), "mains", oldBoot), ev("alive", at(10, 30)),
        ev("start", at(12, 0), "mains", at(11, 58)), ev("exit", at(13, 0))},
       "10:30:00~-12:00:00~ stop"},
      {"a stop that ends on battery joins the stretch",
       {ev("start", at(10, 0), "mains", oldBoot), ev("alive", at(10, 30)),
        ev("start", at(12, 0), "battery", at(11, 58)), ev("mains", at(12, 30))},
       "10:30:00~-12:30:00 battery"},
      {"a crash restart is no stop",
       {ev("start", at(10, 0), "mains", oldBoot), ev("alive", at(10, 30)),
        ev("start", at(10, 31), "mains", oldBoot), ev("exit", at(11, 0))},
       ""},
      {"a boot four minutes after the heartbeat is no stop either",
       {ev("start", at(10, 0), "mains", oldBoot), ev("alive", at(10, 30)),
        ev("start", at(10, 40), "mains", at(10, 34, 59))},
       ""},
      {"a start without a boot time ends no stop",
       {ev("start", at(10, 0), "mains", oldBoot), ev("alive", at(10, 30)),
        ev("start", at(12, 0), "mains")},
       ""},
      {"a sleep on mains is no outage",
       {ev("start", at(10, 0), "mains", oldBoot), ev("suspend", at(10, 10)),
        ev("resume", at(12, 0), "mains"), ev("exit", at(13, 0))},
       ""},
      {"a sleep on battery is part of the outage",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("suspend", at(10, 20)), ev("resume", at(11, 0), "battery"), ev("mains", at(11, 30))},
       "10:10:00-11:30:00 battery"},
      {"power back during a sleep on battery",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("suspend", at(10, 20)), ev("resume", at(11, 0), "mains")},
       "10:10:00-11:00:00~ battery"},
      {"the current run on battery",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10))},
       "10:10:00-14:00:00~ ongoing battery"},
      {"started on battery",
       {ev("start", at(10, 0), "battery", oldBoot)},
       "10:00:00~-14:00:00~ ongoing battery"},
      {"no run after: the end is unknown",
       {ev("start", at(10, 0), "mains", oldBoot), ev("battery", at(10, 10)),
        ev("exit", at(10, 20))},
       "10:10:00-? battery"},
      {"events outside runs and after now are ignored",
       {ev("battery", at(9, 0)), ev("start", at(10, 0), "other", oldBoot), ev("mains", at(10, 5)),
        ev("exit", at(10, 20)), ev("battery", at(10, 25)),
        ev("start", at(10, 30), "mains", oldBoot), ev("battery", at(14, 0, 1))},
       ""},
      {"file order breaks ties, At orders the rest",
       {ev("mains", at(10, 40)), ev("start", at(10, 0), "mains", oldBoot),
        ev("battery", at(10, 10)), ev("exit", at(10, 40))},
       "10:10:00-10:40:00 battery"},
  };
  for (const outagesCase& c : cases) {
    // Now is 14:00 in each case. An outage in a run still going on ends there as ongoing, while
    // one followed by an exit and no later start has an unknown end.
    EXPECT_EQ(shown(powerOutages(c.events, at(14, 0))), c.expected) << c.name;
  }
}

TEST(PowerLogFile, RefusesWhatIsNoLog) {
  // The whole input is refused when the Events array is absent or of another type, or when text
  // follows the closing brace. A bad event inside the array is merely skipped, as the next test
  // shows.
  for (const std::string_view bad : {"", "[]", "{}", R"({"Events":{}})", R"({"Events":null})",
                                     "not json", R"({"Events":[]} x)"}) {
    EXPECT_FALSE(decodePowerLog(bad)) << bad;
  }
}

TEST(PowerLogFile, SkipsBadEventsAndDaysAndWritesBack) {
  // Keys match in any of the letter cases used here, such as events and EVENT. Four of the seven
  // entries go: the bare number, the unreadable time, the missing time and the unknown kind
  // reboot. An unreadable Boot costs the battery event just that field.
  const auto log = decodePowerLog(R"({"events":[
    1, {"At":"2025-03-01T12:00:00+02:00","Event":"start","Boot":"2025-03-01T09:58:00Z","Source":"mains"},
    {"At":"soon","Event":"exit"}, {"Event":"exit"}, {"At":"2025-03-01T10:05:00Z","Event":"reboot"},
    {"At":"2025-03-01T10:05:00Z","Event":"battery","Boot":"x"},
    {"At":"2025-03-01T10:06:00.5Z","EVENT":"mains"}],
    "Days":{"2025-03-01":{"Region":"kyiv","Queue":"3.1","Slots":[
      {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T16:00:00+02:00"},{"Start":"x"}]},
      "2025-02-30":{"Region":"kyiv"}, "today":{}}})");
  ASSERT_TRUE(log) << log.error().text;
  ASSERT_EQ(log->Events.size(), 3u);
  // The text says 12:00 at +02:00, so the offset has to be applied to reach 10:00 UTC.
  EXPECT_EQ(log->Events[0], ev("start", at(10, 0), "mains", at(9, 58)));
  EXPECT_EQ(log->Events[1], ev("battery", at(10, 5)));
  EXPECT_EQ(log->Events[2].At, at(10, 6) + 500ms);
  // 30 February and the word today are no calendar dates, so one day is left.
  ASSERT_EQ(log->Days.size(), 1u);
  EXPECT_EQ(log->Days.at("2025-03-01").Slots.size(), 1u);

  // Writing settles one form: event times in UTC, slot times with the Kyiv offset, empty Boot and
  // Source left out, and Possible written even when false.
  const std::string written = encodePowerLog(*log);
  EXPECT_EQ(
      written,
      R"({"Events":[{"At":"2025-03-01T10:00:00Z","Event":"start","Boot":"2025-03-01T09:58:00Z",)"
      R"("Source":"mains"},{"At":"2025-03-01T10:05:00Z","Event":"battery"},)"
      R"({"At":"2025-03-01T10:06:00.5Z","Event":"mains"}],"Days":{"2025-03-01":{"Region":"kyiv",)"
      R"("Queue":"3.1","Slots":[{"Start":"2025-03-01T14:00:00+02:00",)"
      R"("End":"2025-03-01T16:00:00+02:00","Possible":false}]}}})");
  EXPECT_EQ(decodePowerLog(written).value(), *log);
}

TEST(PowerLogFile, StartAddsTheLastHeartbeatOfARunWithoutExit) {
  powerLog log;
  // The arguments after the log are the last heartbeat if there is one, the start, the boot time
  // and whether the machine is on battery. Fractions of a second are cut: a boot at 09:59:30.3 is
  // stored as 09:59:30.
  recordStart(log, std::nullopt, at(10, 0), at(9, 59, 30) + 300ms, false);
  recordEvent(log, at(10, 20) + 700ms, "battery");
  // A heartbeat not after the last event adds nothing: that run was seen ending.
  recordStart(log, at(10, 20), at(11, 0), at(9, 59, 30), true);
  // A later one is the last sign of the run before.
  recordStart(log, at(11, 30), at(12, 0), at(11, 55), false);
  // The alive event has to stand before the start that revealed it, since powerOutages takes it as
  // the last moment the earlier run was seen.
  const std::vector<powerEvent> expected = {
      ev("start", at(10, 0), "mains", at(9, 59, 30)), ev("battery", at(10, 20)),
      ev("start", at(11, 0), "battery", at(9, 59, 30)), ev("alive", at(11, 30)),
      ev("start", at(12, 0), "mains", at(11, 55))};
  EXPECT_EQ(log.Events, expected);

  EXPECT_EQ(decodeAlive(encodeAlive(at(10, 1))), at(10, 1));
  EXPECT_EQ(encodeAlive(at(10, 1)), "2025-03-01T10:01:00Z");
  EXPECT_FALSE(decodeAlive("garbage"));
}

TEST(PowerLogFile, KeepsNinetyDaysAndTheScheduleOfTodayAndTomorrow) {
  const instant now = utc(2025, 6, 1, 21, 30);  // 00:30 Kyiv on 2 June (UTC+3)
  powerLog log;
  // The second event is exactly ninety days old and stays, while the first is one second older and
  // goes.
  log.Events = {ev("exit", now - days{90} - 1s), ev("exit", now - days{90})};
  // Ninety days before 2 June is 4 March, so 3 March is the first day to be dropped.
  log.Days["2025-03-03"] = {};
  log.Days["2025-03-04"] = {};
  const instant kyivMidnight = utc(2025, 6, 1, 21);
  // Both slots cross a Kyiv midnight. The first runs from 22:00 on 1 June to 02:00 on 2 June, the
  // second from 22:00 on 3 June to 02:00 on 4 June.
  const snapshot snap{"kyiv",
                      "3.1",
                      now,
                      {{kyivMidnight - 2h, kyivMidnight + 2h, false, true, true},
                       {kyivMidnight + 46h, kyivMidnight + 50h, true}}};
  keepDays(log, snap, now);
  prunePowerLog(log, now);
  ASSERT_EQ(log.Events.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, day] : log.Days) keys.push_back(key);
  // Neither 1 June nor 4 June gets an entry, although the slots reach into both.
  EXPECT_EQ(keys, (std::vector<std::string>{"2025-03-04", "2025-06-02", "2025-06-03"}));
  const scheduledDay& today = log.Days.at("2025-06-02");
  ASSERT_EQ(today.Slots.size(), 1u);
  // The two hours before midnight are cut off, and the slot must equal one built without the two
  // further flags set in the snapshot.
  EXPECT_EQ(today.Slots[0], (slot{kyivMidnight, kyivMidnight + 2h, false}));
  ASSERT_EQ(log.Days.at("2025-06-03").Slots.size(), 1u);
  EXPECT_EQ(log.Days.at("2025-06-03").Slots[0].End, kyivMidnight + 48h);
}

// Kyiv 2025-03-01 is UTC+2.
TEST(PowerLogViews, CsvHasALinePerOutageInKyivTime) {
  powerLog log;
  // In Kyiv time these slots are 12:00-14:00 and 13:00-15:00. Their shared hour must count once:
  // the outage from 13:30 to 16:00 below has 90 scheduled minutes, where adding the slots
  // separately would give 120.
  log.Days["2025-03-01"] = {
      "kyiv", "3.1", {{at(10, 0), at(12, 0), false}, {at(11, 0), at(13, 0), true}}};
  const std::vector<outage> outages = {
      {at(10, 30), true, at(11, 15, 59), true, false, true},
      {at(21, 50), false, utc(2025, 3, 2, 0, 5), false, false, false},
      {utc(2025, 3, 2, 1, 0), false, kNoTime, false, false, true},
  };
  // The text starts with a UTF-8 byte order mark and its lines end in CRLF. Seconds are dropped,
  // so 12:30 to 13:15:59 is 45 minutes. An end on another day carries its date, and an unknown end
  // leaves the end and both minute columns empty instead of zero.
  EXPECT_EQ(outagesCsv(outages, log, 2),
            "\xEF\xBB\xBF"
            "Date,Start,End,Minutes,Exactness,How,Scheduled minutes\r\n"
            "2025-03-01,12:30,13:15,45,exact,battery,45\r\n"
            "2025-03-01,23:50,2025-03-02 02:05,135,approximate,stop,0\r\n"
            "2025-03-02,03:00,,,approximate,battery,\r\n");
  // When just one end is uncertain the column names it, here the start.
  const std::string ru = outagesCsv({{at(11, 30), false, at(14, 0), true, false, false}}, log, 0);
  EXPECT_EQ(ru,
            "\xEF\xBB\xBF"
            "Дата,Начало,Конец,Минут,Точность,Как,Минут по графику\r\n"
            "2025-03-01,13:30,16:00,150,начало примерно,выключение,90\r\n");
}

TEST(PowerLogViews, WeekRowsCutOutagesToKyivDays) {
  const instant now = utc(2025, 3, 3, 8, 0);  // Monday 10:00 Kyiv
  powerLog log;
  log.Days["2025-03-02"] = {"kyiv", "3.1", {{utc(2025, 3, 2, 8), utc(2025, 3, 2, 12), false}}};
  // From 23:00 Kyiv on Sunday, exact, to 01:30 on Monday, not exact; and one
  // going on now.
  const std::vector<outage> outages = {
      {utc(2025, 3, 2, 21), true, utc(2025, 3, 2, 23, 30), false, false, true},
      {utc(2025, 3, 3, 7, 30), true, now, false, true, true},
  };
  // Rows go back from today over seven Kyiv days, and a day without data still gets its row.
  const auto rows = weekRows(log, outages, now, 2);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].label, "Mon 03.03");
  EXPECT_EQ(rows[1].label, "Sun 02.03");
  EXPECT_EQ(rows[6].label, "Tue 25.02");
  EXPECT_EQ(weekRows(log, outages, now, 0)[0].label, "Пн 03.03");

  // Kyiv midnight is 22:00 UTC, where the Sunday outage is split. The cut counts as exact on both
  // sides, while the real end at 01:30 keeps its inexact mark.
  ASSERT_EQ(rows[0].actual.size(), 2u);
  EXPECT_EQ(rows[0].actual[0],
            (outagePart{utc(2025, 3, 2, 22), utc(2025, 3, 2, 23, 30), true, false, false}));
  // The 90 minutes after midnight and the 30 from 09:30 to now make 2 h. The dash means that no
  // schedule is stored for the day.
  EXPECT_EQ(weekRowSummary(rows[0], 2), "Scheduled — · actual ≈ 2 h");
  ASSERT_EQ(rows[1].actual.size(), 1u);
  EXPECT_EQ(rows[1].actual[0],
            (outagePart{utc(2025, 3, 2, 21), utc(2025, 3, 2, 22), true, true, false}));
  // Sunday's share, 23:00 to midnight, is exact at both ends, so the sum has no approximate sign.
  EXPECT_EQ(weekRowSummary(rows[1], 2), "Scheduled 4 h · actual 1 h");
  EXPECT_EQ(weekRowSummary(rows[2], 1), "За графіком — · було немає");
}

}  // namespace
}  // namespace kestro
