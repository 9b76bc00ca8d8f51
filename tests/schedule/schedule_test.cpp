/*
 * Tests the path from an iCalendar outage feed to stored data: feed text is parsed into slots,
 * slots are cut to Kyiv days, and snapshots are encoded to JSON, saved and read back. Small
 * builders assemble the feed text, and table-driven tests run it through the parser and compare
 * either slots or an error text. Downloading is tested first with a client that returns canned
 * responses. The second half, compiled only under KESTRO_STANDIN_TESTS, repeats it over TLS
 * against a local server. Tests that store files must first point AppData at a temporary folder,
 * because snapshot file locations depend on it.
 */
#include "schedule.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "build_config.hpp"
#include "kyiv_zone.hpp"
#include "storage.hpp"
#include "test_support.hpp"
#include "text.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using testing::utc;

// Event UIDs end in the service host without its port. Taking it from the build configuration
// keeps the expected UIDs right whichever host is compiled in.
std::string host() {
  return std::string(hostWithoutPort(build::scheduleServiceHost));
}

// A calendar around the given lines, every line ended by `eol`.
std::string calendar(const std::vector<std::string>& lines, std::string_view eol = "\n") {
  // The VERSION line is more than decoration: a feed of only the BEGIN and END lines is refused as
  // "bad calendar", so even calendar({}) must yield three lines.
  std::string out = "BEGIN:VCALENDAR" + std::string(eol) + "VERSION:2.0" + std::string(eol);
  for (const auto& l : lines) out += l + std::string(eol);
  return out + "END:VCALENDAR" + std::string(eol);
}

// Returns bare lines, as calendar adds the line ends. The two times are passed through unchecked,
// so a caller can give a Kyiv time, a UTC time with Z, or a malformed value such as a date alone.
std::vector<std::string> event(const std::string& uid, const std::string& summary,
                               const std::string& start, const std::string& end) {
  return {"BEGIN:VEVENT", "UID:" + uid,         "DTSTART:" + start,
          "DTEND:" + end, "SUMMARY:" + summary, "END:VEVENT"};
}

// The region is fixed to kyiv and the default group is 3.1, matching the defaults of
// expectOutcome. With no arguments this gives "kyiv-3.1-1-off@" plus the host, a UID the parser
// accepts for that region and queue. Another group, such as "3.2", makes an event that must be
// skipped.
std::string offUid(std::string_view group = "3.1", std::string_view id = "1") {
  return "kyiv-" + std::string(group) + "-" + std::string(id) + "-off@" + host();
}
// The counterpart of offUid for possible outages. The parser wants the UID kind and the summary to
// agree, so pair this with kMaybe.
std::string maybeUid(std::string_view group = "3.1", std::string_view id = "1") {
  return "kyiv-" + std::string(group) + "-" + std::string(id) + "-maybe@" + host();
}
// The parser looks for these phrases inside the summary, so text around them does no harm: "Група
// 3.1: Без світла (графік)" still counts as a definite outage.
const std::string kOff = "Без світла";
const std::string kMaybe = "Можливе відключення";

// Keeps the order of its parts, which lets the tests feed events out of time order and check that
// the parser sorts them.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Holds only the times and the kind. The two flags of a slot that record how its ends were written
// are left out here and checked in RemembersTheFormOfEachValue.
struct expectedSlot {
  instant start;
  instant end;
  bool possible;
};
using outcome = std::variant<std::vector<expectedSlot>, std::string>;

// Compares one parse with its outcome: a string alternative means that exact error text, a vector
// means those slots in that order. The ASSERT macros return from this helper only, so after a
// fatal mismatch the calling table still goes on to its next case.
void expectOutcome(const std::string& body, const outcome& want, std::string_view region = "kyiv",
                   std::string_view queue = "3.1") {
  const auto got = parseCalendar(body, region, queue);
  if (const auto* text = std::get_if<std::string>(&want)) {
    ASSERT_FALSE(got.has_value()) << "expected error " << *text;
    EXPECT_EQ(got.error().text, *text);
    return;
  }
  // Must come before the dereferences below, since an error result has no slots to look at.
  ASSERT_TRUE(got.has_value()) << got.error().text;
  const auto& slots = std::get<std::vector<expectedSlot>>(want);
  // Equal sizes are required before the loop, which uses one index for both lists.
  ASSERT_EQ(got->size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ((*got)[i].Start, slots[i].start) << "slot " << i;
    EXPECT_EQ((*got)[i].End, slots[i].end) << "slot " << i;
    EXPECT_EQ((*got)[i].Possible, slots[i].possible) << "slot " << i;
  }
}

struct feedCase {
  const char* name;
  std::string body;
  outcome want;
};

// Each row is a whole feed with its outcome. Events of other groups, regions or hosts, and events
// whose summary does not match the UID kind, are skipped before their times are judged. That is
// why a date-only value is harmless in group 4.1 but gives "bad outage interval" in 3.1.
TEST(ParseCalendar, Feeds) {
  // An empty list is a success: a sound calendar without a matching event parses to no slots
  // rather than to an error.
  const std::vector<expectedSlot> none;
  // 2025-03-01 is winter time in Kyiv (+02:00): Kyiv 10:00 is 08:00 UTC.
  const std::vector<expectedSlot> tenToNoon{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false}};
  // One accepted event in Kyiv time. The rows about line ends, folding and parameters vary only
  // the spelling around these values, so they all expect tenToNoon.
  const auto defined = event(offUid(), kOff, "20250301T100000", "20250301T120000");

  // Slots merge only with the neighbour before them in start order, and only if both are of one
  // kind. In "other kind in between", 10:00–12:00 off, 11:00–13:00 possible and 11:30–15:00 off
  // remain three slots, although the two off slots overlap. An interval may last 48 hours exactly
  // but not a second longer. The 1700–2260 row has ends that both fit an instant, while the 560
  // years between them exceed the roughly 292 years that a signed 64-bit count of nanoseconds can
  // hold.
  const feedCase cases[] = {
      {"no events", calendar({}), none},
      {"other groups and summaries skipped",
       calendar(
           cat({event(offUid("3.2"), kOff, "20250301T100000", "20250301T120000"),
                event("kharkiv-3.1-1-off@" + host(), kOff, "20250301T100000", "20250301T120000"),
                event("kyiv-3.11-1-off@" + host(), kOff, "20250301T100000", "20250301T120000"),
                event(offUid() + ".evil", kOff, "20250301T100000", "20250301T120000"),
                event(offUid(), "Світло є", "20250301T100000", "20250301T120000")})),
       none},
      {"definite and possible, Kyiv and UTC values",
       calendar(cat({event(maybeUid("3.1", "2"), "Група 3.1: " + kMaybe, "20250301T130000Z",
                           "20250301T140000Z"),
                     event(offUid(), "Група 3.1: " + kOff + " (графік)", "20250301T100000",
                           "20250301T120000")})),
       std::vector<expectedSlot>{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false},
                                 {utc(2025, 3, 1, 13), utc(2025, 3, 1, 14), true}}},
      {"CR LF line ends", calendar(defined, "\r\n"), tenToNoon},
      {"doubled CR before LF", calendar(defined, "\r\r\n"), tenToNoon},
      {"last line without line end", calendar(defined).substr(0, calendar(defined).size() - 1),
       tenToNoon},
      {"summary folded with a space",
       calendar({"BEGIN:VEVENT", "UID:" + offUid(), "DTSTART:20250301T100000",
                 "DTEND:20250301T120000", "SUMMARY:Без ", " світла", "END:VEVENT"},
                "\r\n"),
       tenToNoon},
      {"UID folded with a tab",
       calendar({"BEGIN:VEVENT", "UID:kyiv-3.1-1", "\t-off@" + host(), "DTSTART:20250301T100000",
                 "DTEND:20250301T120000", "SUMMARY:" + kOff, "END:VEVENT"}),
       tenToNoon},
      {"TZID parameter ignored",
       calendar({"BEGIN:VEVENT", "UID:" + offUid(), "DTSTART;TZID=America/New_York:20250301T100000",
                 "DTEND;TZID=Asia/Tokyo:20250301T120000", "SUMMARY:" + kOff, "END:VEVENT"}),
       tenToNoon},
      {"later property replaces earlier; other lines ignored",
       calendar({"BEGIN:VEVENT", "UID:" + offUid(), "DTSTART:20250301T050000",
                 "DTSTART:20250301T100000", "DTEND:20250301T120000", "SUMMARY:" + kOff,
                 "dtend:20250301T230000", "BEGIN:VALARM", "TRIGGER:-PT15M", "END:VALARM",
                 "no colon here", "END:VEVENT", "UID:stray", "DTSTART:garbage"}),
       tenToNoon},
      {"date-only value in a skipped event",
       calendar(cat({event(offUid("4.1"), kOff, "20250301", "20250302"), defined})), tenToNoon},
      {"date-only value in an accepted event",
       calendar({"BEGIN:VEVENT", "UID:" + offUid(), "DTSTART;VALUE=DATE:20250301",
                 "DTEND:20250301T120000", "SUMMARY:" + kOff, "END:VEVENT"}),
       "bad outage interval"},
      {"off UID with a possible-outage summary skipped",
       calendar(event(offUid(), kMaybe, "20250301T100000", "20250301T120000")), none},
      {"touching slots merge",
       calendar(cat({event(offUid("3.1", "b"), kOff, "20250301T120000", "20250301T140000"),
                     event(offUid("3.1", "a"), kOff, "20250301T100000", "20250301T120000")})),
       std::vector<expectedSlot>{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 12), false}}},
      {"contained slot does not shorten",
       calendar(cat({event(offUid("3.1", "a"), kOff, "20250301T100000", "20250301T160000"),
                     event(offUid("3.1", "b"), kOff, "20250301T110000", "20250301T120000")})),
       std::vector<expectedSlot>{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 14), false}}},
      {"one minute apart stays apart",
       calendar(cat({event(offUid("3.1", "a"), kOff, "20250301T100000", "20250301T120000"),
                     event(offUid("3.1", "b"), kOff, "20250301T120100", "20250301T140000")})),
       std::vector<expectedSlot>{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false},
                                 {utc(2025, 3, 1, 10, 1), utc(2025, 3, 1, 12), false}}},
      {"other kind in between blocks merging",
       calendar(cat({event(offUid("3.1", "c"), kOff, "20250301T113000", "20250301T150000"),
                     event(maybeUid("3.1", "b"), kMaybe, "20250301T110000", "20250301T130000"),
                     event(offUid("3.1", "a"), kOff, "20250301T100000", "20250301T120000")})),
       std::vector<expectedSlot>{{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false},
                                 {utc(2025, 3, 1, 9), utc(2025, 3, 1, 11), true},
                                 {utc(2025, 3, 1, 9, 30), utc(2025, 3, 1, 13), false}}},
      {"exactly 48 hours", calendar(event(offUid(), kOff, "20250301T000000Z", "20250303T000000Z")),
       std::vector<expectedSlot>{{utc(2025, 3, 1), utc(2025, 3, 3), false}}},
      {"48 hours and a second",
       calendar(event(offUid(), kOff, "20250301T000000Z", "20250303T000001Z")),
       "bad outage interval"},
      {"centuries long", calendar(event(offUid(), kOff, "17000101T000000Z", "22600101T000000Z")),
       "bad outage interval"},
      {"end equal to start", calendar(event(offUid(), kOff, "20250301T100000", "20250301T100000")),
       "bad outage interval"},
      {"no start",
       calendar({"BEGIN:VEVENT", "UID:" + offUid(), "DTEND:20250301T120000", "SUMMARY:" + kOff,
                 "END:VEVENT"}),
       "bad outage interval"},
      {"trailing empty line", calendar(defined) + "\n", "bad calendar"},
      {"two lines", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", "bad calendar"},
      {"empty body", "", "bad calendar"},
      {"first line with leading space", " " + calendar({}), "bad calendar"},
      {"lower-case frame", "begin:vcalendar\nVERSION:2.0\nend:vcalendar\n", "bad calendar"},
      {"third CR is kept", calendar({}, "\r\r\r\n"), "bad calendar"},
      {"frame fault wins over event fault", calendar({"END:VEVENT"}) + "X\n", "bad calendar"},
      {"nested event", calendar({"BEGIN:VEVENT", "BEGIN:VEVENT", "END:VEVENT", "END:VEVENT"}),
       "nested event"},
      {"end outside event", calendar({"END:VEVENT"}), "invalid event"},
      {"unfinished event", calendar({"BEGIN:VEVENT", "UID:x"}), "unfinished event"},
      {"first fault wins",
       calendar(cat({event(offUid(), kOff, "20250301T100000", "20250301T090000"), {"END:VEVENT"}})),
       "bad outage interval"},
  };
  // Many rows expect the same error text, so the trace with the row's name is what tells them
  // apart in a failure report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectOutcome(c.body, c.want);
  }
}

// The parser's limit applies to each line together with its line end. Every length is tried on
// both sides of the limit, so an off-by-one in either direction shows up.
TEST(ParseCalendar, LineLengthLimit) {
  // The 64 KiB limit counts the line end: 65,535 bytes and LF fit, one more does not.
  const auto withLine = [](std::size_t length, std::string_view eol) {
    // "X-PAD:" is six bytes, so with length - 6 letters the line is exactly `length` bytes before
    // its line end. Together with the frame lines this makes the three lines a calendar needs.
    std::string body = "BEGIN:VCALENDAR\nX-PAD:";
    body += std::string(length - 6, 'a');
    body += eol;
    return body + "END:VCALENDAR\n";
  };
  // 65,535 bytes and LF make 65,536, just within the limit. With CR LF the same total is reached
  // at 65,534 bytes, so the CR counts too, although it is stripped from the line's content.
  expectOutcome(withLine(65535, "\n"), std::vector<expectedSlot>{});
  expectOutcome(withLine(65536, "\n"), "calendar line too long");
  expectOutcome(withLine(65534, "\r\n"), std::vector<expectedSlot>{});
  expectOutcome(withLine(65535, "\r\n"), "calendar line too long");

  // A last line without line end may use the whole 64 KiB.
  const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\n";
  // "END:VCALENDAR" is 13 bytes, so the CRs fill the line to exactly 65,536. The length passes,
  // and the line then fails as a frame because it is no longer the plain END line. One more CR
  // changes the error, which shows that the length check comes first.
  expectOutcome(head + "END:VCALENDAR" + std::string(65536 - 13, '\r'), "bad calendar");
  expectOutcome(head + "END:VCALENDAR" + std::string(65537 - 13, '\r'), "calendar line too long");

  // An over-long line ends the parse even after an event fault or a bad frame.
  expectOutcome(calendar({"END:VEVENT", std::string(70000, 'x')}), "calendar line too long");
  expectOutcome("junk\n" + std::string(70000, 'x'), "calendar line too long");
}

// The last two flags of a slot tell whether its start and its end were written in UTC with Z. Here
// 10:00 Kyiv to 12:00Z and 11:59Z to 15:00 Kyiv overlap by one minute and merge into 08:00–13:00
// UTC. The end comes from the second event, so its flag is false, although the first event's own
// end was written in UTC.
TEST(ParseCalendar, RemembersTheFormOfEachValue) {
  // A merged slot takes the form of the end it extends to.
  const auto body =
      calendar(cat({event(offUid("3.1", "a"), kOff, "20250301T100000", "20250301T120000Z"),
                    event(offUid("3.1", "b"), kOff, "20250301T115900Z", "20250301T150000"),
                    event(maybeUid(), kMaybe, "20250301T120000Z", "20250301T150000")}));
  const auto got = parseCalendar(body, "kyiv", "3.1");
  ASSERT_TRUE(got.has_value()) << got.error().text;
  const std::vector<slot> want = {
      {utc(2025, 3, 1, 8), utc(2025, 3, 1, 13), false, false, false},
      {utc(2025, 3, 1, 12), utc(2025, 3, 1, 13), true, true, false},
  };
  EXPECT_EQ(*got, want);
}

// Exactly two spellings are read: YYYYMMDDTHHMMSS as Kyiv time, and the same with a capital Z as
// UTC. Any other length, letter case, offset or impossible calendar date gives kNoTime instead of
// an error. An instant covers roughly the years 1677 to 2262, and values outside that must also
// give kNoTime rather than wrap round to a wrong date.
TEST(ReadDate, Forms) {
  const struct {
    const char* value;
    instant want;
  } cases[] = {
      {"20250301T080000Z", utc(2025, 3, 1, 8)},
      {"20250301T100000", utc(2025, 3, 1, 8)},
      {"20250701T100000", utc(2025, 7, 1, 7)},  // summer time, +03:00
      {"20241231T235959Z", utc(2024, 12, 31, 23, 59, 59)},
      {"20240229T120000Z", utc(2024, 2, 29, 12)},
      {"20250229T120000Z", kNoTime},
      {"20250301", kNoTime},
      {"20250301T1000", kNoTime},
      {"20250301T100000+0200", kNoTime},
      {"2025-03-01T10:00:00Z", kNoTime},
      {"20250301t100000Z", kNoTime},
      {"20250301T240000Z", kNoTime},
      {"20251301T100000Z", kNoTime},
      {"2025030 T100000Z", kNoTime},
      {"20250301T10000aZ", kNoTime},
      {"22610101T000000Z", utc(2261, 1, 1)},
      {"22620101T000000Z", utc(2262, 1, 1)},
      {"22620501T000000Z", kNoTime},  // past the range of an instant
      {"99991231T235959", kNoTime},
      {"16770101T000000Z", kNoTime},
      {"30000101T000000", kNoTime},  // a wall-clock time far past the range
      // The first moment of 1970 is an ordinary time, not "no time".
      {"19700101T000000Z", utc(1970, 1, 1)},
      {"Z", kNoTime},
      {"", kNoTime},
  };
  for (const auto& c : cases) EXPECT_EQ(readDate(c.value), c.want) << c.value;
}

// Kyiv wall clock to an instant, for expectations.
instant kyiv(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
  // Without hours and minutes this is the start of that Kyiv day. The clock-change rows below
  // spell their slots in UTC instead, so their expected values do not rest on this conversion.
  return kyivZone().fromLocal(localTime{local_days{year{y} / mo / d} + hours{h} + minutes{mi}});
}

// slotsFor keeps the part of a slot that lies within the Kyiv day containing the given moment, and
// times turns that part into a label. The same slot, 22:00 on 1 March to 02:00 on 2 March, is
// asked for on both days: the parts are 22:00–24:00 and 00:00–02:00, and they meet at midnight.
TEST(KyivDays, SlotsForAndTimes) {
  // The object needs a name so that it lives until the test ends; an unnamed temporary would be
  // destroyed at the end of this statement.
  testing::farFromKyiv zone;
  struct dayCase {
    const char* name;
    instant when;  // any moment of the day asked for
    slot input;
    std::optional<std::pair<instant, instant>> cut;  // nullopt: not part of the day
    const char* label;                               // of the cut slot
  };
  // A day includes its start but not its end, so a slot that only touches midnight from outside
  // gives nothing. Midnight is labelled 24:00 as an end and 00:00 as a start. Day length must come
  // from the zone and not from adding 24 hours: 30 March 2025 runs from 22:00 UTC to 21:00 UTC, 23
  // hours, and 27 October 2024 from 21:00 UTC to 22:00 UTC, 25 hours. Labels show the wall clock,
  // so "01:00 — 05:00" across the spring gap is only three real hours.
  const dayCase cases[] = {
      {"evening into the next day, today",
       kyiv(2025, 3, 1, 23, 59),
       {kyiv(2025, 3, 1, 22), kyiv(2025, 3, 2, 2)},
       std::pair{kyiv(2025, 3, 1, 22), kyiv(2025, 3, 2)},
       "22:00 — 24:00"},
      {"evening into the next day, tomorrow",
       kyiv(2025, 3, 2),
       {kyiv(2025, 3, 1, 22), kyiv(2025, 3, 2, 2)},
       std::pair{kyiv(2025, 3, 2), kyiv(2025, 3, 2, 2)},
       "00:00 — 02:00"},
      {"covers the whole day",
       kyiv(2025, 3, 2, 12),
       {kyiv(2025, 3, 1, 20), kyiv(2025, 3, 3, 4)},
       std::pair{kyiv(2025, 3, 2), kyiv(2025, 3, 3)},
       "00:00 — 24:00"},
      {"ends at the day's start",
       kyiv(2025, 3, 2, 12),
       {kyiv(2025, 3, 1, 20), kyiv(2025, 3, 2)},
       std::nullopt,
       ""},
      {"starts at the next day's start",
       kyiv(2025, 3, 2, 12),
       {kyiv(2025, 3, 3), kyiv(2025, 3, 3, 4)},
       std::nullopt,
       ""},
      // Clocks go forward at 03:00 on the last Sunday of March: a 23-hour day.
      {"spring change, whole day",
       kyiv(2025, 3, 30, 1),
       {utc(2025, 3, 29, 20), utc(2025, 3, 31)},
       std::pair{utc(2025, 3, 29, 22), utc(2025, 3, 30, 21)},
       "00:00 — 24:00"},
      {"spring change, across the gap",
       kyiv(2024, 3, 31, 12),
       {utc(2024, 3, 30, 23), utc(2024, 3, 31, 2)},
       std::pair{utc(2024, 3, 30, 23), utc(2024, 3, 31, 2)},
       "01:00 — 05:00"},
      // Back at 04:00 on the last Sunday of October: a 25-hour day.
      {"autumn change, into the next day",
       kyiv(2025, 10, 26, 23, 30),
       {utc(2025, 10, 26, 20), utc(2025, 10, 27, 2)},
       std::pair{utc(2025, 10, 26, 20), utc(2025, 10, 26, 22)},
       "22:00 — 24:00"},
      {"autumn change, whole day",
       kyiv(2024, 10, 27, 3, 30),
       {utc(2024, 10, 26, 12), utc(2024, 10, 28)},
       std::pair{utc(2024, 10, 26, 21), utc(2024, 10, 27, 22)},
       "00:00 — 24:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = slotsFor(c.when, {c.input});
    // An empty result is the whole check for a slot outside the day; the label in such a row is
    // not used.
    if (!c.cut) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Start, c.cut->first);
    EXPECT_EQ(got[0].End, c.cut->second);
    EXPECT_EQ(times(got[0]), c.label);
  }
}

// day gives the start of the Kyiv day as an instant. In winter that is 22:00 UTC of the previous
// date: 21:59 UTC on 1 March still belongs to the day that began on 28 February, while 22:00 is
// already a day start and comes back unchanged. In summer the boundary moves to 21:00 UTC.
TEST(KyivDays, DayAndOrder) {
  testing::farFromKyiv zone;
  EXPECT_EQ(day(utc(2025, 3, 1, 21, 59)), utc(2025, 2, 28, 22));  // 23:59 in Kyiv
  EXPECT_EQ(day(utc(2025, 3, 1, 22)), utc(2025, 3, 1, 22));
  EXPECT_EQ(day(utc(2025, 7, 1, 20, 59)), utc(2025, 6, 30, 21));
  EXPECT_EQ(day(utc(2025, 7, 1, 21)), utc(2025, 7, 1, 21));

  // Input order is kept and kinds are not merged.
  const std::vector<slot> slots = {{kyiv(2025, 3, 1, 18), kyiv(2025, 3, 1, 20), true},
                                   {kyiv(2025, 3, 1, 8), kyiv(2025, 3, 1, 10), false},
                                   {kyiv(2025, 3, 2, 8), kyiv(2025, 3, 2, 10), false}};
  // The third slot lies on 2 March and drops out. The other two come back in the order given,
  // later one first, so slotsFor does not sort.
  const auto got = slotsFor(kyiv(2025, 3, 1, 12), slots);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], slots[0]);
  EXPECT_EQ(got[1], slots[1]);
}

// Anything below one minute, negative values included, reads "< 1 min". From 60 minutes on, the
// label splits into hours and minutes, with the minutes padded to two digits and left out when
// zero: 125 is 2 × 60 + 5, so "2 h 05 min". There is no unit above the hour, so 1440 gives "24 h".
TEST(Labels, MinutesLabel) {
  const struct {
    int minutes;
    const char *ru, *uk, *en;
  } cases[] = {
      {-5, "< 1 мин", "< 1 хв", "< 1 min"},
      {0, "< 1 мин", "< 1 хв", "< 1 min"},
      {1, "1 мин", "1 хв", "1 min"},
      {59, "59 мин", "59 хв", "59 min"},
      {60, "1 ч", "1 год", "1 h"},
      {61, "1 ч 01 мин", "1 год 01 хв", "1 h 01 min"},
      {125, "2 ч 05 мин", "2 год 05 хв", "2 h 05 min"},
      {1439, "23 ч 59 мин", "23 год 59 хв", "23 h 59 min"},
      {1440, "24 ч", "24 год", "24 h"},
  };
  for (const auto& c : cases) {
    // The helper calls the lambda with a language number, and the expected texts are listed in the
    // order Russian, Ukrainian, English. Swapping them would compare the wrong languages.
    EXPECT_TRUE(testing::saysInEachLanguage([&](int lang) { return minutesLabel(c.minutes, lang); },
                                            {c.ru, c.uk, c.en}))
        << c.minutes;
  }
}

// The slots mix winter and summer dates, both kinds, and ends written in Kyiv time and in UTC, so
// one encoding exercises every choice of offset. Saved carries a fraction of a second, which has
// to survive the round trip.
snapshot sampleSnapshot() {
  return {"kyivska-oblast",
          "2.1",
          utc(2025, 3, 1, 8, 5, 30) + 123456700ns,
          {{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false, false, true},
           {utc(2025, 7, 1, 7), utc(2025, 7, 1, 9), true, false, false},
           {utc(2025, 7, 2, 7), utc(2025, 7, 2, 9), false, true, true}}};
}

TEST(Snapshot, FileForm) {
  const snapshot snap = sampleSnapshot();
  // Saved is written with the machine's own offset, so its expected text has to be computed. Slot
  // times use Kyiv's offset or Z whatever the machine's zone, and can stand as literals below.
  const auto offset = machineOffset(snap.Saved);
  const std::string saved = formatRfc3339(snap.Saved, offset, offset == 0s, true);
  EXPECT_NE(saved.find(".1234567"), std::string::npos) << saved;
  // The comparison is byte for byte, key order and lack of spaces included. The flags for the
  // written form have no keys of their own; only the spelling of a time carries them. The first
  // slot starts at 08:00 UTC with its flag unset, so it is written as 10:00:00+02:00, while its
  // end, flagged as UTC, is written as 10:00:00Z.
  EXPECT_EQ(
      encodeSnapshot(snap),
      R"({"Region":"kyivska-oblast","Queue":"2.1","Saved":")" + saved +
          R"(","Slots":[)"
          R"({"Start":"2025-03-01T10:00:00+02:00","End":"2025-03-01T10:00:00Z","Possible":false},)"
          R"({"Start":"2025-07-01T10:00:00+03:00","End":"2025-07-01T12:00:00+03:00","Possible":true},)"
          R"({"Start":"2025-07-02T07:00:00Z","End":"2025-07-02T09:00:00Z","Possible":false}]})");
  EXPECT_EQ(decodeSnapshot(encodeSnapshot(snap)), snap);

  const snapshot empty;
  // "No time" is written as a moment no reader takes for a time.
  EXPECT_EQ(decodeSnapshot(encodeSnapshot(empty)), empty);
  // A snapshot without slots is written with an empty array, not with null or without the key.
  EXPECT_NE(encodeSnapshot(empty).find(R"("Slots":[])"), std::string::npos);
}

// Decoding has no error result. Text that is not a JSON object gives an empty snapshot, while a
// wrong type costs only the field it stands in. In the last row the number 7 and the slot without
// a start are dropped, but the slot with "Possible":1 stays and counts as not possible, since 1 is
// not a boolean.
TEST(Snapshot, LenientDecoding) {
  const instant saved = utc(2025, 3, 1, 8);
  const slot tenToNoon{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), true, false, false};
  const struct {
    const char* name;
    const char* json;
    snapshot want;
  } cases[] = {
      {"not JSON", "{\"Region\":", {}},
      {"not an object", "[1,2]", {}},
      {"empty", "", {}},
      {"keys in any letter case",
       R"({"region":"kyiv","QUEUE":"3.1","saved":"2025-03-01T10:00:00+02:00","slots":[)"
       R"({"start":"2025-03-01T10:00:00+02:00","END":"2025-03-01T12:00:00+02:00","possible":true}]})",
       {"kyiv", "3.1", saved, {tenToNoon}}},
      {"wrong types stay empty",
       R"({"Region":5,"Queue":null,"Saved":"yesterday","Slots":{"Start":1}})",
       {}},
      {"slots without readable ends are left out",
       R"({"Queue":"3.1","Slots":[7,{"End":"2025-03-01T12:00:00+02:00"},)"
       R"({"Start":"2025-03-01T10:00:00+02:00","End":"2025-03-01T12:00:00+02:00","Possible":1},)"
       R"({"Start":"2025-03-01T10:00:00+02:00","End":"2025-03-01T12:00:00+02:00","Possible":true}]})",
       {"", "3.1", kNoTime, {{tenToNoon.Start, tenToNoon.End, false}, tenToNoon}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeSnapshot(c.json), c.want);
  }
}

// The address uses the configured host as it stands, with any port it has, unlike the UIDs, which
// use host(). The calendar file name is not part of source and is added by fetch.
TEST(Snapshot, Names) {
  EXPECT_EQ(cacheName("kyivska-oblast", "2.1"), "queue-kyivska-oblast-2.1.json");
  EXPECT_EQ(source("kyiv", "3.1"),
            "https://" + std::string(build::scheduleServiceHost) + "/kyiv/3.1");
}

// Points AppData at a fresh temporary folder for as long as the object lives. Writing goes through
// persist, so the tests name a file without spelling out where it is stored.
class settingsFolder {
 public:
  settingsFolder() : appData_("AppData", dir_.path().string()) {}
  void write(const std::string& name, const std::string& bytes) { persist(name, bytes); }

 private:
  // Must be declared before appData_, whose initial value is this folder's path. Destruction runs
  // in reverse, so the environment guard goes first and the folder after it.
  testing::tempDir dir_;
  testing::scopedEnv appData_;
};

// Builds the text of a snapshot file whose region and queue can deliberately differ from the file
// name it is later stored under. With withSaved false, the "Saved" member is cut out of the
// encoded text.
std::string storedFile(std::string_view region, std::string_view queue, bool withSaved = true) {
  snapshot snap{std::string(region),
                std::string(queue),
                utc(2025, 3, 1, 8),
                {{utc(2025, 3, 1, 8), utc(2025, 3, 1, 10), false}}};
  auto text = encodeSnapshot(snap);
  if (!withSaved) {
    snap.Saved = kNoTime;
    // A written time contains no comma, so the first comma after the key ends the member. Erasing
    // that comma as well (the + 1) keeps the remaining text valid JSON.
    const auto at = text.find(R"("Saved")");
    const auto end = text.find(',', at);
    text.erase(at, end - at + 1);
  }
  return text;
}

// A snapshot is restored only if the region and queue are valid and the file's content agrees with
// what was asked for; a matching file name is not enough. The files written here each break one
// such rule, except the first and the old-style queue-1.2.json. The not-a-region file agrees with
// itself completely, so only the check of the region can turn it down.
TEST(Snapshot, Restore) {
  settingsFolder folder;
  folder.write("queue-kyivska-oblast-2.1.json", storedFile("kyivska-oblast", "2.1"));
  folder.write("queue-kyivska-oblast-2.2.json", storedFile("kyivska-oblast", "3.1"));
  folder.write("queue-kyivska-oblast-4.1.json", storedFile("kyivska-oblast", "4.1", false));
  folder.write("queue-kyivska-oblast-4.2.json", storedFile("chernihivska-oblast", "4.2"));
  folder.write("queue-1.2.json", storedFile("", "1.2"));
  folder.write("queue-1.1.json", storedFile("", "2.2"));
  folder.write("queue-not-a-region-1.1.json", storedFile("not-a-region", "1.1"));

  const auto restored = restoreSnapshot("kyivska-oblast", "2.1");
  EXPECT_EQ(restored.Region, "kyivska-oblast");
  EXPECT_EQ(restored.Saved, utc(2025, 3, 1, 8));
  EXPECT_EQ(restored.Slots.size(), 1u);

  // The old file name has no region, and the file stores an empty one. It is accepted for
  // Chernihiv alone, and the result carries the region that was asked for instead of the empty
  // stored one.
  const auto legacy = restoreSnapshot("chernihivska-oblast", "1.2");
  EXPECT_EQ(legacy.Region, "chernihivska-oblast");
  EXPECT_EQ(legacy.Queue, "1.2");
  EXPECT_EQ(legacy.Slots.size(), 1u);

  const snapshot empty;
  const struct {
    const char* region;
    const char* queue;
  } emptyCases[] = {
      {"kyivska-oblast", "2.2"},       // stored Queue differs from the name
      {"kyivska-oblast", "4.1"},       // Saved missing
      {"kyivska-oblast", "4.2"},       // stored Region differs
      {"kyivska-oblast", "1.2"},       // the legacy file is Chernihiv's only
      {"chernihivska-oblast", "1.1"},  // legacy file of another group
      {"chernihivska-oblast", "3.1"},  // nothing stored
      {"not-a-region", "1.1"},        {"kyivska-oblast", "2.1\n"},
  };
  for (const auto& c : emptyCases) EXPECT_EQ(restoreSnapshot(c.region, c.queue), empty) << c.queue;

  // Saved before 1970, or at its very first second, is an ordinary time.
  for (const instant saved : {utc(1969, 7, 20, 20, 17, 40), utc(1970, 1, 1)}) {
    // A snapshot without slots is still a valid one and must come back whole. Each round writes
    // over the same file, so the second restore also shows that the newer content is read.
    const snapshot old{"kyivska-oblast", "5.1", saved, {}};
    folder.write("queue-kyivska-oblast-5.1.json", encodeSnapshot(old));
    EXPECT_EQ(restoreSnapshot("kyivska-oblast", "5.1"), old);
  }
}

// With AppData unset there is no folder to read from, and the answer is an empty snapshot, the
// same as for a file that does not exist.
TEST(Snapshot, RestoreWithoutSettingsFolder) {
  testing::scopedEnv appData("AppData", std::nullopt);
  EXPECT_EQ(restoreSnapshot("kyivska-oblast", "2.1"), snapshot{});
}

// A client that answers every request with one canned response.
class cannedClient : public httpClient {
 public:
  // Set this before calling fetch. It is returned by copy, so one client can serve several
  // requests with the same answer.
  std::expected<httpResponse, error> answer;
  std::vector<httpRequest> requests;

  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle&) override {
    // Recording every request, whatever the answer, lets a test prove that an invalid queue never
    // reached the client.
    requests.push_back(request);
    return answer;
  }
};

httpResponse response(int status, std::string body = {}, httpHeaders headers = {}) {
  httpResponse r;
  r.status = status;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

// A valid feed padded to exactly `size` bytes.
std::string feedOfSize(std::size_t size) {
  // The UID belongs to kyivska-oblast 2.1, the region and queue that the Fetch tests ask for, so
  // the padded feed yields exactly one slot.
  std::string body = calendar(
      event("kyivska-oblast-2.1-1-off@" + host(), kOff, "20250301T100000", "20250301T120000"));
  const std::string tail = "END:VCALENDAR\n";
  // The END line is taken off and put back after the padding, because the calendar frame must stay
  // the last line.
  body.resize(body.size() - tail.size());
  while (body.size() + tail.size() < size) {
    const std::size_t room = size - body.size() - tail.size();
    const std::size_t line = std::min<std::size_t>(room, 1000);
    // A padding line is "X", line - 2 letters and LF, so it takes exactly `line` bytes. When a
    // single byte is left over there is no room for that form, and a bare LF fills it. Lines of at
    // most 1000 bytes stay far below the parser's line limit.
    body += line < 2 ? std::string(line, '\n') : "X" + std::string(line - 2, 'p') + "\n";
  }
  return body + tail;
}

// The canned client ignores the body limit in the request, so "calendar read failed" for 1,048,577
// bytes shows that fetch checks the size itself. A 429 always means throttled and waits 120
// seconds by default; a 503 does so only with a usable Retry-After. The header name matches in any
// letter case, and spaces around the value are ignored.
TEST(Fetch, Outcomes) {
  const instant now = utc(2025, 3, 1, 8);
  const struct {
    const char* name;
    std::expected<httpResponse, error> answer;
    const char* text;  // expected error text, nullptr for success
    errorKind kind;
    instant until;
  } cases[] = {
      {"feed", response(200, feedOfSize(1 << 20)), nullptr, errorKind::plain, kNoTime},
      {"feed one byte too long", response(200, feedOfSize((1 << 20) + 1)), "calendar read failed",
       errorKind::plain, kNoTime},
      {"not a feed", response(200, "<html>"), "bad calendar", errorKind::plain, kNoTime},
      {"429 without Retry-After", response(429), "HTTP 429: retry after 2025-03-01T10:02:00+02:00",
       errorKind::throttled, now + 120s},
      {"503 with Retry-After", response(503, "", {{"retry-after", " 30 "}}),
       "HTTP 503: retry after 2025-03-01T10:00:30+02:00", errorKind::throttled, now + 30s},
      {"503 without Retry-After", response(503), "HTTP 503", errorKind::plain, kNoTime},
      {"503 with blank Retry-After", response(503, "", {{"Retry-After", "  "}}), "HTTP 503",
       errorKind::plain, kNoTime},
      {"404", response(404, "missing"), "HTTP 404", errorKind::plain, kNoTime},
      {"transport failure", std::unexpected(error{"timed out", errorKind::timeout}), "timed out",
       errorKind::timeout, kNoTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps the file stored by the successful row from being found by
    // the failing ones.
    settingsFolder folder;
    cannedClient client;
    client.answer = c.answer;
    const auto got = fetch(client, cancelHandle{}, "kyivska-oblast", "2.1", now);
    const std::string stored = restore("queue-kyivska-oblast-2.1.json");
    if (!c.text) {
      ASSERT_TRUE(got.has_value()) << got.error().text;
      EXPECT_EQ(got->Saved, now);
      EXPECT_EQ(got->Slots.size(), 1u);
      // The file must hold exactly the encoding of the returned snapshot, so a later restore
      // yields the same data as the download did.
      EXPECT_EQ(stored, encodeSnapshot(*got));
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text, c.text);
    EXPECT_EQ(got.error().kind, c.kind);
    EXPECT_EQ(got.error().until, c.until);
    if (c.kind == errorKind::throttled) {
      // Only throttled rows may look into c.answer this way: the transport failure row holds an
      // error there, and has no response to read.
      EXPECT_EQ(got.error().status, c.answer->status);
    }
    // restore gives an empty string when there is no such file, so this checks that a failed fetch
    // stored nothing.
    EXPECT_EQ(stored, "");
  }
}

TEST(Fetch, Request) {
  cannedClient client;
  // A 404 ends the fetch before anything is stored, which is why this test needs no settings
  // folder.
  client.answer = response(404);
  (void)fetch(client, cancelHandle{}, "kyivska-oblast", "2.1", utc(2025, 3, 1));
  ASSERT_EQ(client.requests.size(), 1u);
  const auto& r = client.requests[0];
  EXPECT_EQ(r.url, source("kyivska-oblast", "2.1") + "/calendar.ics");
  EXPECT_EQ(r.headers, (httpHeaders{{"User-Agent", "KestroTray/" + std::string(build::version) +
                                                       " (iCalendar client)"},
                                    {"Accept", "text/calendar"}}));
  EXPECT_EQ(r.timeout, 14s);
  EXPECT_TRUE(r.followRedirects);
  EXPECT_TRUE(r.compression);
  EXPECT_EQ(r.bodyLimit, 1u << 20);

  // Region and group are checked before the client is used: the request count below is still one
  // from the first fetch. The group ending in a line break shows that the match must be exact, as
  // the value becomes part of an address and a file name.
  for (const auto& [region, group] :
       {std::pair{"kyivska-oblast", "7.1"}, std::pair{"kyivska-oblast", "2.1\n"},
        std::pair{"atlantis", "2.1"}}) {
    const auto got = fetch(client, cancelHandle{}, region, group, utc(2025, 3, 1));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text, "invalid queue");
  }
  EXPECT_EQ(client.requests.size(), 1u);
}

}  // namespace
}  // namespace kestro

#ifdef KESTRO_STANDIN_TESTS
// Calendar downloads end to end: fetch with the libcurl client against the
// stand-in over TLS, on the host compiled into the native build.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "standin_fixture.hpp"

namespace kestro {
namespace {  // downloads against the stand-in

using namespace std::chrono_literals;
using json = nlohmann::json;
namespace fs = std::filesystem;

// 2025-03-01 10:17:30.123456789 in Kyiv (UTC+2 in winter).
const instant kNow =
    std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h + 17min + 30s + 123456789ns;
// Deliberately not a snapshot: the tests compare the file's raw bytes with it, so any write by a
// failed download shows up.
constexpr std::string_view kEarlier = "an earlier snapshot";

// Fixture for downloads from the local server, which is started once for the whole suite.
// GoogleTest builds a new fixture object for each test, so every test gets its own AppData folder
// and its own record of requests.
class fetchTest : public testing::standinTest {
 protected:
  static void SetUpTestSuite() { startStandin(build::scheduleServiceHost); }

  // Has to match the path that fetch requests, because answer uses it to say which address gets
  // the special response.
  static std::string feedPath(std::string_view region, std::string_view group) {
    return "/" + std::string(region) + "/" + std::string(group) + "/calendar.ics";
  }

  // The next requests of the group's feed get `scenario` (a JSON object
  // without "path") instead of the generated feed.
  void answer(std::string_view region, std::string_view group, json scenario) {
    fault(feedPath(region, group), std::move(scenario));
  }

  // Works out the folder at the time of the call, so it follows the AppData value set by the
  // fixture and is of use only while env_ is alive.
  static fs::path snapshotFile(std::string_view region, std::string_view group) {
    return testing::fsPath(settingsDir()) / cacheName(region, group);
  }

  // A snapshot file that a failed download must leave as it is.
  static void storeEarlier(std::string_view region, std::string_view group) {
    // The settings folder does not exist in a new AppData folder, and writing the file needs it to
    // be there.
    fs::create_directories(testing::fsPath(settingsDir()));
    testing::writeFile(snapshotFile(region, group), std::string(kEarlier));
  }

  testing::tempDir appData_;
  // Takes its value from appData_ and so must stay declared after it.
  testing::scopedEnv env_{"AppData", appData_.path().string()};
  testing::recordingClient client_;
};

// A plain, a compressed and a redirected feed must give the same kind of result. The returned
// snapshot, the file on disk and the result of restoreSnapshot are all compared, so nothing may
// get lost in storing, not even the nanoseconds of kNow.
TEST_F(fetchTest, FeedIsParsedStoredAndRestoredAlike) {
  struct {
    const char* region;
    const char* group;
    const char* scenario;  // "" for the generated feed as it is
  } const cases[] = {
      {"kyivska-oblast", "2.1", ""},
      {"kyiv", "3.2", R"({"gzip": true})"},
      // Another address on the same server, serving this group's generated feed.
      {"zhytomyrska-oblast", "1.2",
       R"({"redirect": "/_standin/fault?path=/zhytomyrska-oblast/1.2/calendar.ics"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.region) + " " + c.group + " " + c.scenario);
    // An empty scenario text means that no special answer is set, and the server sends its
    // generated feed.
    if (*c.scenario) answer(c.region, c.group, json::parse(c.scenario));
    const auto snap = fetch(client_, {}, c.region, c.group, kNow);
    ASSERT_TRUE(snap) << snap.error().text;
    EXPECT_EQ(snap->Region, c.region);
    EXPECT_EQ(snap->Queue, c.group);
    EXPECT_EQ(snap->Saved, kNow);
    EXPECT_FALSE(snap->Slots.empty());
    EXPECT_EQ(decodeSnapshot(testing::readFile(snapshotFile(c.region, c.group))), *snap);
    EXPECT_EQ(restoreSnapshot(c.region, c.group), *snap);
  }
}

TEST_F(fetchTest, RequestGoesToTheFeedAddressWithItsHeaders) {
  // The stand-in echoes the headers it receives; the echo is no calendar.
  answer("poltavska-oblast", "5.1", {{"redirect", "/_standin/headers"}});
  const auto echoed = fetch(client_, {}, "poltavska-oblast", "5.1", kNow);
  ASSERT_FALSE(echoed);
  EXPECT_EQ(echoed.error().text, "bad calendar");
  // Although the server redirects, only one request is recorded: the redirect is followed inside
  // the client, not by a second call from fetch.
  ASSERT_EQ(client_.requests.size(), 1u);
  EXPECT_EQ(client_.requests[0].url, "https://" + std::string(build::scheduleServiceHost) +
                                         "/poltavska-oblast/5.1/calendar.ics");
  // The search text includes the line break after the value, so a longer header value that merely
  // starts the same way would not match.
  EXPECT_NE(client_.lastBody.find("User-Agent: KestroTray/" + std::string(build::version) +
                                  " (iCalendar client)\n"),
            std::string::npos)
      << client_.lastBody;
  EXPECT_NE(client_.lastBody.find("Accept: text/calendar\n"), std::string::npos)
      << client_.lastBody;
}

TEST_F(fetchTest, RefusalsAndOtherStatuses) {
  // 09:00 UTC is 11:00 in Kyiv, the time in the error text of the row that gives Retry-After as a
  // date instead of a number of seconds.
  const instant retryDate = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 9h;
  // Waits count from kNow, 10:17:30 in Kyiv: 30 seconds give 10:18:00, and the default 120 seconds
  // give 10:19:30. The text shows whole seconds, while `until` keeps the fraction of kNow. Status
  // and until are compared for throttled rows only.
  struct {
    const char* group;
    const char* scenario;
    errorKind kind;
    int status;  // of a throttled error
    instant until;
    const char* text;
  } const cases[] = {
      {"1.1", R"({"status": 429, "headers": {"Retry-After": "30"}})", errorKind::throttled, 429,
       kNow + 30s, "HTTP 429: retry after 2025-03-01T10:18:00+02:00"},
      {"1.2", R"({"status": 429, "headers": {"Retry-After": "Sat, 01 Mar 2025 09:00:00 GMT"}})",
       errorKind::throttled, 429, retryDate, "HTTP 429: retry after 2025-03-01T11:00:00+02:00"},
      {"2.1", R"({"status": 429})", errorKind::throttled, 429, kNow + 120s,
       "HTTP 429: retry after 2025-03-01T10:19:30+02:00"},
      {"2.2", R"({"status": 503, "headers": {"Retry-After": "30"}})", errorKind::throttled, 503,
       kNow + 30s, "HTTP 503: retry after 2025-03-01T10:18:00+02:00"},
      {"3.1", R"({"status": 503})", errorKind::plain, 0, {}, "HTTP 503"},
      {"3.2", R"({"status": 404})", errorKind::plain, 0, {}, "HTTP 404"},
      // Retry-After means nothing beside other statuses.
      {"4.1",
       R"({"status": 500, "headers": {"Retry-After": "30"}})",
       errorKind::plain,
       0,
       {},
       "HTTP 500"},
      // The response at the end of a redirect is the one judged.
      {"4.2", R"({"redirect": "/_standin/status/429?retry-after=30"})", errorKind::throttled, 429,
       kNow + 30s, "HTTP 429: retry after 2025-03-01T10:18:00+02:00"},
  };
  constexpr std::string_view region = "sumska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + c.scenario);
    answer(region, c.group, json::parse(c.scenario));
    // Stored anew for every row, so the check at the end of the loop shows that this very refusal
    // left the earlier file alone.
    storeEarlier(region, c.group);
    const auto refused = fetch(client_, {}, region, c.group, kNow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, c.kind);
    EXPECT_EQ(refused.error().text, c.text);
    if (c.kind == errorKind::throttled) {
      EXPECT_EQ(refused.error().status, c.status);
      EXPECT_EQ(refused.error().until, c.until);
    }
    EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
  }
}

TEST_F(fetchTest, BodyLimitIsOneMebibyteOfDecodedFeed) {
  // 1,048,576 bytes is exactly 1 << 20 and still accepted; one byte more is refused. The
  // compressed row is refused as well, because the size counts after unpacking and not as sent.
  struct {
    const char* group;
    const char* scenario;
    bool accepted;
  } const cases[] = {
      {"1.1", R"({"bodyBytes": 1048576})", true},
      {"1.2", R"({"bodyBytes": 1048577})", false},
      {"2.1", R"({"bodyBytes": 1048577, "gzip": true})", false},
  };
  constexpr std::string_view region = "lvivska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    answer(region, c.group, json::parse(c.scenario));
    storeEarlier(region, c.group);
    const auto snap = fetch(client_, {}, region, c.group, kNow);
    if (c.accepted) {
      ASSERT_TRUE(snap) << snap.error().text;
      EXPECT_FALSE(snap->Slots.empty());
      EXPECT_EQ(restoreSnapshot(region, c.group), *snap);
    } else {
      ASSERT_FALSE(snap);
      EXPECT_EQ(snap.error().text, "calendar read failed");
      EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
    }
  }
}

TEST_F(fetchTest, UnacceptableFeedGivesTheParserErrorAndStoresNothing) {
  // The second body's UID ends in localhost, so its event is accepted, and its date judged, only
  // in a build whose service host is localhost. With another host the event would be skipped, and
  // the feed would parse to no slots.
  struct {
    const char* group;
    std::string body;
    const char* text;
  } const cases[] = {
      {"4.1", "<html><body>maintenance</body></html>\n", "bad calendar"},
      // An event of this group whose start is a date without a time.
      {"4.2",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:odeska-oblast-4.2-1-off@localhost\r\n"
       "SUMMARY:Без світла\r\nDTSTART;VALUE=DATE:20250301\r\nDTEND:20250301T120000\r\n"
       "END:VEVENT\r\nEND:VCALENDAR\r\n",
       "bad outage interval"},
  };
  constexpr std::string_view region = "odeska-oblast";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    answer(region, c.group, {{"body", c.body}});
    storeEarlier(region, c.group);
    const auto snap = fetch(client_, {}, region, c.group, kNow);
    ASSERT_FALSE(snap);
    EXPECT_EQ(snap.error().text, c.text);
    EXPECT_EQ(snap.error().kind, errorKind::plain);
    EXPECT_EQ(testing::readFile(snapshotFile(region, c.group)), kEarlier);
  }
}

TEST_F(fetchTest, InvalidRegionOrGroupMakesNoRequest) {
  // Most rows are near misses of valid pairs: a trailing space, a capital letter, a comma for the
  // dot, a path that leads back to kyiv. None may be trimmed or corrected into a valid one.
  struct {
    const char* region;
    const char* group;
  } const cases[] = {
      {"kyiv", "7.1"},  {"kyiv", "3.3"},
      {"kyiv", "3.1 "}, {"kyiv", ""},
      {"", "3.1"},      {"atlantis", "3.1"},
      {"Kyiv", "3.1"},  {"kyiv/../kyiv", "3.1"},
      {"kyiv", "3,1"},  {"kyivska-oblast ", "2.1"},
  };
  for (const auto& c : cases) {
    // The quotes make trailing spaces and empty values visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.region + "\" \"" + c.group + "\"");
    const auto snap = fetch(client_, {}, c.region, c.group, kNow);
    ASSERT_FALSE(snap);
    EXPECT_EQ(snap.error().text, "invalid queue");
  }
  EXPECT_TRUE(client_.requests.empty());
  // The check comes before any work on disk too: not even the settings folder has been created.
  EXPECT_FALSE(fs::exists(testing::fsPath(settingsDir())));
}

// The only slow test: a server that answers after 14.5 seconds.
TEST_F(fetchTest, WholeRequestLimitIsFourteenSeconds) {
  // The delay is half a second over the 14-second limit. Were the limit not applied, the feed
  // would arrive after 14.5 seconds and fetch would succeed, which the test rejects.
  answer("rivnenska-oblast", "6.1", {{"delayMs", 14500}});
  storeEarlier("rivnenska-oblast", "6.1");
  const auto start = std::chrono::steady_clock::now();
  const auto late = fetch(client_, {}, "rivnenska-oblast", "6.1", kNow);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, errorKind::timeout);
  // The lower bound shows that the request was given its full time and did not fail early for
  // another reason; 100 ms are allowed for timer differences.
  EXPECT_GE(elapsed, 13900ms);
  EXPECT_EQ(testing::readFile(snapshotFile("rivnenska-oblast", "6.1")), kEarlier);
}

// The server sends 1000 bytes and then pauses for 20 seconds, so a cancel after 500 ms falls in
// the middle of the body.
TEST_F(fetchTest, CancelInTheMiddleOfTheBodyEndsItPromptly) {
  answer("volynska-oblast", "6.2",
         {{"bodyBytes", 200000}, {"stallAfterBytes", 1000}, {"stallMs", 20000}});
  storeEarlier("volynska-oblast", "6.2");
  const cancelHandle cancel;
  // The lambda holds its own copy of the handle, so the test relies on copies sharing their state:
  // cancelling the copy must stop the fetch that was given the original.
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(500ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto cancelled = fetch(client_, cancel, "volynska-oblast", "6.2", kNow);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Joined before the first ASSERT, which may return from the test. Destroying a thread that is
  // still joinable would end the whole program.
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, errorKind::cancelled);
  // Three seconds is far below both the 14-second limit and the 20-second pause, so only the
  // cancel can have ended the fetch this early.
  EXPECT_LT(elapsed, 3s);
  EXPECT_EQ(testing::readFile(snapshotFile("volynska-oblast", "6.2")), kEarlier);
}

}  // namespace
}  // namespace kestro
#endif  // KESTRO_STANDIN_TESTS
