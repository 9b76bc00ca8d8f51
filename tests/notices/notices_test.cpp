/*
 * Checks when a notice falls due, what it says and how it is kept from showing twice. A due check
 * takes the time, a schedule snapshot and the map of sent keys, and returns a notice or nothing;
 * the tests then add its key to the map and call again, as a timer would. The time is passed in,
 * so the results do not hang on the real clock. Two downloads are also compared day by day, and
 * nextNotice picks among the kinds by priority, with recordNotice needed after a result before the
 * next one can come. Languages are numbered 0 Russian, 1 Ukrainian, 2 English.
 */
#include "notices.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using testing::utc;

// Up to three leads are spelled out, while four are shown as a count. When a return reminder
// follows, the spaces around the slashes go and so does the unit after the leads: `5 / 15 / 60
// min` becomes `5/15/60 · power back 10 min`. With no leads the return part stands alone.
TEST(Labels, ReminderSettingLabel) {
  const struct {
    std::vector<int> leads;
    int back;  // the reminder before power returns, 0 off
    const char *ru, *uk, *en;
  } cases[] = {
      {{}, 0, "Выключены", "Вимкнені", "Off"},
      {{15}, 0, "15 мин", "15 хв", "15 min"},
      {{5, 15, 60}, 0, "5 / 15 / 60 мин", "5 / 15 / 60 хв", "5 / 15 / 60 min"},
      {{1, 5, 15, 60}, 0, "4 интервалов", "4 інтервалів", "4 intervals"},
      {{15}, 10, "15 · до света 10 мин", "15 · до світла 10 хв", "15 · power back 10 min"},
      {{5, 15, 60},
       10,
       "5/15/60 · до света 10 мин",
       "5/15/60 · до світла 10 хв",
       "5/15/60 · power back 10 min"},
      {{}, 30, "До света 30 мин", "До світла 30 хв", "Power back 30 min"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(testing::saysInEachLanguage(
        [&](int lang) { return reminderSettingLabel(c.leads, c.back, lang); }, {c.ru, c.uk, c.en}))
        << c.leads.size() << " leads, back " << c.back;
  }
}

// Fields are split at commas, semicolons and white space, then sorted with repeats removed. The
// count is checked first and on the raw fields: twelve numbers and a repeated 12 make thirteen and
// fail, and so does a thirteenth field that is no number at all. Blank text is a valid empty list,
// but text of separators such as `,,,` is an error. A lead runs from 1 to 180 minutes.
TEST(AlertLeads, ReadTypedText) {
  const struct {
    const char* text;
    std::vector<int> leads;  // when `error` is empty
    const char* error;
  } cases[] = {
      {"60, 15, 5", {5, 15, 60}, ""},
      {"5;15 60", {5, 15, 60}, ""},
      {"15,15", {15}, ""},
      {"007", {7}, ""},
      {"1 180", {1, 180}, ""},
      {"", {}, ""},
      {" \t\r\n ", {}, ""},
      {"\u00a0\u3000", {}, ""},
      // Pasted text brings no-break spaces.
      {"5\u00a015\u202f\u202f60", {5, 15, 60}, ""},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, ""},
      {"1 2 3 4 5 6 7 8 9 10 11 12 12", {}, "invalid reminder count"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 x", {}, "invalid reminder count"},
      {",,,", {}, "invalid reminder count"},
      {" ; ", {}, "invalid reminder count"},
      {"+5", {}, "invalid number"},
      {"-5", {}, "invalid number"},
      {"5.0", {}, "invalid number"},
      {"\u0665", {}, "invalid number"},   // ARABIC-INDIC DIGIT FIVE
      {"\uff15", {}, "invalid number"},   // FULLWIDTH DIGIT FIVE
      {"5\u200b", {}, "invalid number"},  // a zero-width space is not white space
      {"0", {}, "invalid reminder duration"},
      {"000", {}, "invalid reminder duration"},
      {"181", {}, "invalid reminder duration"},
      {"4294967301", {}, "invalid reminder duration"},  // 2^32 + 5
      {"99999999999999999999999", {}, "invalid reminder duration"},
      // The first failing field decides.
      {"5 0 +5", {}, "invalid reminder duration"},
      {"5 +5 0", {}, "invalid number"},
  };
  for (const auto& c : cases) {
    const auto read = readAlertLeads(c.text);
    // An empty `error` marks a row that must succeed; the test is on its first character.
    if (*c.error) {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().text, c.error) << c.text;
    } else {
      // GoogleTest builds the message only when the check fails, so error() is read here only if
      // there is no value.
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text;
      EXPECT_EQ(*read, c.leads) << c.text;
    }
  }
}

// The menu is a fixed list with the leads in use merged in at their sorted place: 7 goes between 5
// and 10, 45 between 30 and 60. Without this a lead typed by hand would have no entry to show as
// ticked.
TEST(AlertLeads, MenuChoicesAndLabels) {
  EXPECT_EQ(alertMenuChoices({7, 45}),
            (std::vector<int>{1, 5, 7, 10, 15, 30, 45, 60, 90, 120, 180}));
  // Leads that the fixed list already has are not repeated.
  EXPECT_EQ(alertMenuChoices({5, 180}), (std::vector<int>{1, 5, 10, 15, 30, 60, 90, 120, 180}));

  EXPECT_TRUE(testing::saysInEachLanguage([](int lang) { return warningLabel(0, lang); },
                                          {"Выключено", "Вимкнено", "Off"}));
  EXPECT_TRUE(testing::saysInEachLanguage([](int lang) { return warningLabel(15, lang); },
                                          {"За 15 мин", "За 15 хв", "15 min before"}));
}

// Setting the list sorts it and drops repeats and values outside 1 to 180: {200, 5, 5, 0, 30}
// becomes {5, 30}. AlertMinutes is then derived from the result. In these rows it is the largest
// lead of an hour or less, so {5, 15, 90} gives 15, and {90} gives 0 because nothing fits.
TEST(AlertLeads, SetKeepsTheSingleLeadInStep) {
  const struct {
    std::vector<int> set, leads;
    int minutes;
  } cases[] = {
      {{5, 15, 90}, {5, 15, 90}, 15},    {{90}, {90}, 0}, {{}, {}, 0}, {{60, 1}, {1, 60}, 60},
      {{200, 5, 5, 0, 30}, {5, 30}, 30},
  };
  for (const auto& c : cases) {
    prefs p;
    setAlertLeads(p, c.set);
    EXPECT_EQ(p.AlertLeads, c.leads) << c.set.size();
    EXPECT_EQ(p.AlertMinutes, c.minutes) << c.set.size();
  }
}

// Toggling removes a lead that is there and inserts a missing one in sorted order. The result is a
// new list or nullopt, so a caller must tell a refusal from an empty list, which is what removing
// the last lead gives.
TEST(AlertLeads, Toggle) {
  EXPECT_EQ(toggledAlertLeads({5, 15}, 15), (std::vector<int>{5}));
  EXPECT_EQ(toggledAlertLeads({5, 15}, 10), (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(toggledAlertLeads({5}, 5), std::vector<int>{});

  // Twelve leads is the limit. Adding a thirteenth is refused, while removing one from a full list
  // still works.
  const std::vector<int> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 30};
  EXPECT_EQ(toggledAlertLeads(twelve, 60), std::nullopt);
  EXPECT_EQ(toggledAlertLeads(twelve, 30), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
}

TEST(ReminderKeys, WholeMinutesOfTheStart) {
  const snapshot snap{"kyiv", "3.1", kNoTime, {}};
  EXPECT_EQ(alertKey(utc(2025, 3, 1, 10), snap), "kyiv/3.1/1740823200");
  EXPECT_EQ(alertKey(utc(2025, 3, 1, 10, 0, 59) + 999ms, snap), "kyiv/3.1/1740823200");
  EXPECT_EQ(perLeadKey(utc(2025, 3, 1, 10), 15, snap), "kyiv/3.1/1740823200/15");
  // Before 1970 the minute is still the one that holds the start.
  EXPECT_EQ(alertKey(utc(1969, 12, 31, 23, 59, 30), snap), "kyiv/3.1/-60");
  // Division that truncates towards zero would give 0 here and put the instant in the wrong
  // minute.
  EXPECT_EQ(alertKey(utc(1970, 1, 1) - 1ns, snap), "kyiv/3.1/-60");
}

// An outage at 14:00 Kyiv (12:00 UTC) for group 3.1, downloaded a little
// before its reminders are due.
constexpr instant kOutage = instant{std::chrono::sys_days{2025y / 3 / 1} + 12h};
// The last field marks a merely possible outage. This one is definite and runs from 12:00 to 16:00
// UTC, which the texts show as 14:00 — 18:00.
const slot kDefinite{kOutage, kOutage + 4h, false};

// The default download time is fixed to the outage, not to the `now` of a test, so a test far from
// 14:00 has to pass its own or the schedule counts as too old.
snapshot scheduleOf(std::vector<slot> slots, instant saved = kOutage - 30min) {
  return {"kyiv", "3.1", saved, std::move(slots)};
}

// The rows lie close to a case that is due, a 15-minute reminder at 11:45 UTC, and change one
// thing about it, so a failure points to the condition that stopped working.
TEST(DueNotice, NothingDue) {
  const instant moment = kOutage - 15min;
  const struct {
    const char* name;
    instant now;
    std::vector<int> leads;
    snapshot snap;
    // The defaults here and below let a row name the sent keys or the failed download only where
    // they matter.
    notices sent = {};
    bool failed = false;
  } cases[] = {
      {"before the moment", moment - 1ns, {15}, scheduleOf({kDefinite})},
      {"two minutes after", moment + 2min, {15}, scheduleOf({kDefinite})},
      {"already shown", moment, {15}, scheduleOf({kDefinite}), {{"kyiv/3.1/1740830400/15", 1}}},
      {"no leads", moment, {}, scheduleOf({kDefinite})},
      {"possible outage", moment, {15}, scheduleOf({{kOutage, kOutage + 4h, true}})},
      {"failed download", moment, {15}, scheduleOf({kDefinite}), {}, true},
      {"never downloaded", moment, {15}, scheduleOf({kDefinite}, kNoTime)},
      {"downloaded 71 min ago", moment, {15}, scheduleOf({kDefinite}, moment - 71min)},
      {"saved 71 min ahead of the clock", moment, {15}, scheduleOf({kDefinite}, moment + 71min)},
      {"no region", moment, {15}, {"", "3.1", moment - 1min, {kDefinite}}},
      {"no group", moment, {15}, {"kyiv", "", moment - 1min, {kDefinite}}},
      // At its start an outage is no longer ahead, though its 1-minute moment
      // lies within two minutes.
      {"outage already begun", kOutage, {1}, scheduleOf({kDefinite})},
      // 60 was reached half an hour ago, 15 not yet: only 60 counts.
      {"between two leads", kOutage - 30min, {15, 60}, scheduleOf({kDefinite})},
  };
  for (const auto& c : cases) {
    const auto due = dueNotice(c.now, c.leads, c.failed, c.sent, c.snap);
    EXPECT_FALSE(due.has_value()) << c.name << ": " << (due ? due->key : "");
  }
}

// A reminder is due from its moment up to, but not including, two minutes later. Several reached
// leads give one reminder, for the smallest: 15 minutes before the start, 60 has been reached as
// well, but 15 is reported and 5 is still to come. The schedule may be up to 70 minutes old, or as
// far ahead of the clock, both limits included.
TEST(DueNotice, ReminderWindow) {
  const instant moment = kOutage - 15min;
  const struct {
    const char* name;
    instant now;
    std::vector<int> leads;
    int lead;
    std::chrono::minutes age = 10min;  // of the schedule at `now`
  } cases[] = {
      {"at the moment", moment, {15}, 15},
      {"1:59 after", moment + 119s, {15}, 15},
      {"just short of two minutes", moment + 2min - 1ns, {15}, 15},
      {"the smallest reached lead", moment, {5, 15, 60}, 15},
      {"the larger lead first", kOutage - 60min, {15, 60}, 60},
      {"the last minute", kOutage - 1ns, {1}, 1},
      {"downloaded exactly 70 min ago", moment, {15}, 15, 70min},
      {"saved 70 min ahead of the clock", moment, {15}, 15, -70min},
  };
  for (const auto& c : cases) {
    // The download time follows `now`, so the age is what the row says whatever moment it tests. A
    // negative age puts the download in the future.
    const auto due = dueNotice(c.now, c.leads, false, {}, scheduleOf({kDefinite}, c.now - c.age));
    ASSERT_TRUE(due.has_value()) << c.name;
    EXPECT_EQ(due->lead, c.lead) << c.name;
    // `at` is the moment the lead was reached, not the time of the call, which may be up to two
    // minutes later.
    EXPECT_EQ(due->at, kOutage - std::chrono::minutes{c.lead}) << c.name;
    EXPECT_EQ(due->key, "kyiv/3.1/1740830400/" + std::to_string(c.lead)) << c.name;
    EXPECT_EQ(due->s, kDefinite) << c.name;
  }
}

TEST(DueNotice, EachLeadOnceAcrossCalls) {
  // Leads 15 and 60, the notifier's 5-second timer from 12:50 to 13:50 Kyiv.
  const snapshot snap = scheduleOf({kDefinite}, kOutage - 70min);
  notices sent;
  std::vector<std::pair<instant, int>> shown;
  // This makes 720 calls. The schedule is just under 60 minutes old at the last one, so its age
  // does not hide a reminder.
  for (instant now = kOutage - 70min; now < kOutage - 10min; now += 5s) {
    if (const auto due = dueNotice(now, {15, 60}, false, sent, snap)) {
      // The key alone silences the lead, whatever the value. Without this line the 24 calls that
      // fall in a two-minute window would each show the reminder.
      sent[due->key] = 0;
      shown.emplace_back(now, due->lead);
    }
  }
  EXPECT_EQ(shown,
            (std::vector<std::pair<instant, int>>{{kOutage - 60min, 60}, {kOutage - 15min, 15}}));
}

TEST(DueNotice, EarliestStartFirst) {
  // Both are due at 11:45 UTC: one by its 15-minute lead, the other by its 60.
  const slot later{kOutage + 45min, kOutage + 2h, false};
  // Starts together with kDefinite and so has the same reminder key, although it ends earlier.
  const slot sameStart{kOutage, kOutage + 1h, false};
  // The later outage is listed first, so a search that stops at the first match would pick the
  // wrong one.
  const snapshot snap = scheduleOf({later, kDefinite, sameStart});
  const instant now = kOutage - 15min + 30s;

  auto due = dueNotice(now, {15, 60}, false, {}, snap);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->s, kDefinite);  // equal starts: the earlier in the list
  // Recording the key of kDefinite silences sameStart too, as keys hold the start and not the end.
  // What remains is the outage 45 minutes later, due by its 60-minute lead.
  due = dueNotice(now, {15, 60}, false, {{due->key, 0}}, snap);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->s, later);
  EXPECT_EQ(due->key, "kyiv/3.1/1740833100/60");
}

TEST(DueNotice, AcrossTheSpringClockChange) {
  // 29 March 2026 in Kyiv: 03:00 EET becomes 04:00 EEST at 01:00 UTC. A
  // 03:30 wall-clock start reads as 04:30 summer time; its 60-minute reminder
  // falls at 02:30 winter time, one real hour before.
  const testing::farFromKyiv zone;
  const instant start = kyivZone().fromLocal(std::chrono::local_days{2026y / 3 / 29} + 3h + 30min);
  ASSERT_EQ(start, utc(2026, 3, 29, 1, 30));
  // Saved at midnight UTC, 30 minutes before the reminder, so the age limit plays no part.
  const snapshot snap{"kyiv", "3.1", utc(2026, 3, 29), {{start, start + 2h, false}}};

  // Leads are subtracted from the instant, not from the wall-clock time. 01:30 UTC less an hour is
  // 00:30 UTC, which clocks in Kyiv show as 02:30; taking an hour off the shown 04:30 would give
  // 03:30, a time that does not exist that night.
  EXPECT_FALSE(dueNotice(utc(2026, 3, 29, 0, 30) - 1s, {60}, false, {}, snap).has_value());
  const auto due = dueNotice(utc(2026, 3, 29, 0, 30), {60}, false, {}, snap);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->at, utc(2026, 3, 29, 0, 30));
  EXPECT_EQ(kyivClockText(due->at), "02:30");
  EXPECT_EQ(due->key, "kyiv/3.1/1774747800/60");
}

// The limit is 259200 seconds and is inclusive. The fraction of `now` has to be dropped before
// comparing: with the extra 900 ms the first entry would be older than 72 hours and would go.
// Entries ahead of the clock stay.
TEST(Notices, PruneAfter72Hours) {
  const instant now = utc(2025, 3, 4, 12) + 900ms;  // Unix 1741089600 and a fraction
  notices sent = {{"kept at the limit", 1741089600 - 259200},
                  {"dropped", 1741089600 - 259201},
                  {"now", 1741089600},
                  {"ahead", 1741089600 + 60}};
  prune(sent, now);
  EXPECT_EQ(sent, (notices{{"kept at the limit", 1741089600 - 259200},
                           {"now", 1741089600},
                           {"ahead", 1741089600 + 60}}));
}

// A key of three parts comes from before there were several leads; it gets a copy that ends in the
// given lead, with the same time. The old entry stays. Where the longer key exists its own time
// wins, so 300 is not replaced by 200, and keys of other shapes are left alone.
TEST(Notices, MigrateLegacyKeys) {
  const notices legacy = {{"kyiv/3.1/1740823200", 100},    {"kyiv/3.1/1740826800", 200},
                          {"kyiv/3.1/1740826800/15", 300},  // already there: kept
                          {"kyiv/3.1/1740830400/5", 400},   // four parts: not legacy
                          {"kyiv/1740823200", 500},        {"odd", 600}};
  notices sent = legacy;
  migrateLegacy(sent, 15);
  notices want = legacy;
  want["kyiv/3.1/1740823200/15"] = 100;
  EXPECT_EQ(sent, want);

  // A lead outside 1 to 180 could not have been set, so nothing is added for it.
  for (const int lead : {0, -15, 181}) {
    sent = legacy;
    migrateLegacy(sent, lead);
    EXPECT_EQ(sent, legacy) << lead;
  }
}

TEST(Notices, StoreFile) {
  const struct {
    const char* bytes;
    // nullopt means that the text as a whole was refused, which differs from an empty map. A bad
    // member costs that member; broken JSON, trailing data or a top level that is no object costs
    // everything.
    std::optional<notices> want;
  } cases[] = {
      {"{}", notices{}},
      {R"( {"kyiv/3.1/1740823200/15": 1740822300, "x": -5} )",
       notices{{"kyiv/3.1/1740823200/15", 1740822300}, {"x", -5}}},
      {R"({"a": 1.7408223e9, "b": -0.0})", notices{{"a", 1740822300}, {"b", 0}}},
      {R"({"a": 9223372036854775807, "b": -9223372036854775808})",
       notices{{"a", INT64_MAX}, {"b", INT64_MIN}}},
      // Members that are not whole numbers go; the others stay.
      {R"({"keep": 1, "a": 1.5, "b": "1", "c": null, "d": true, "e": [1], "f": {"g": 1},)"
       R"( "h": 9223372036854775808, "i": 1e300})",
       notices{{"keep", 1}}},
      {R"({"a": 1, "a": 2})", notices{{"a", 2}}},
      {"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {"17", std::nullopt},
      {R"("{}")", std::nullopt},
      {R"({"a": 1)", std::nullopt},
      {R"({"a": 1} {})", std::nullopt},
      {R"({'a': 1})", std::nullopt},
  };
  // Whole numbers count however they are written, so 1.7408223e9 is read. The range is that of a
  // signed 64-bit integer: 9223372036854775807 stays, and one more is dropped rather than wrapped
  // to a negative time.
  for (const auto& c : cases) EXPECT_EQ(decodeNotices(c.bytes), c.want) << c.bytes;

  const notices sent = {{"kyiv/3.1/1740823200/15", 1740822300}, {"a<b", INT64_MIN}};
  const std::string bytes = encodeNotices(sent);
  // Keys come out sorted although `a<b` was added second, and `<` is escaped. The reader must undo
  // the escape, or a reminder would not find its own key after a restart.
  EXPECT_EQ(bytes, R"({"a\u003cb":-9223372036854775808,"kyiv/3.1/1740823200/15":1740822300})");
  EXPECT_EQ(decodeNotices(bytes), sent);
  EXPECT_EQ(encodeNotices({}), "{}");
}

// The first line names the place and group, the second gives the time left and the outage in Kyiv
// time. The time left is worked out from `now`, not from the lead, so a reminder shown late in its
// window still gives the right figure.
TEST(Notices, Balloon) {
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) {
        return reminderBalloon("Київ", "3.1", kDefinite, kOutage - 15min, lang).title;
      },
      {"Скоро отключение света", "Скоро відключення світла", "Scheduled outage soon"}));
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) {
        return reminderBalloon("Київ", "3.1", kDefinite, kOutage - 15min, lang).text;
      },
      {"Київ · 3.1\nПо графику через 15 мин: 14:00 — 18:00",
       "Київ · 3.1\nЗа графіком через 15 хв: 14:00 — 18:00",
       "Київ · 3.1\nScheduled in 15 min: 14:00 — 18:00"}));

  // Minutes to the start, rounded up.
  const struct {
    // With 14 minutes and 1 ns left the text says 15, with exactly 14 minutes it says 14. Rounding
    // up keeps the last second at 1 min instead of 0. From an hour on the form is `1 h 01 min`.
    instant now;
    const char* line;
  } cases[] = {
      {kOutage - 14min - 30s, "Scheduled in 15 min: 14:00 — 18:00"},
      {kOutage - 14min - 1ns, "Scheduled in 15 min: 14:00 — 18:00"},
      {kOutage - 14min, "Scheduled in 14 min: 14:00 — 18:00"},
      {kOutage - 61min, "Scheduled in 1 h 01 min: 14:00 — 18:00"},
      {kOutage - 1s, "Scheduled in 1 min: 14:00 — 18:00"},
  };
  for (const auto& c : cases) {
    const std::string text = reminderBalloon("Kyiv", "3.1", kDefinite, c.now, 2).text;
    EXPECT_EQ(text, std::string("Kyiv · 3.1\n") + c.line);
  }
}

// --- Changes of the published schedule ----------------------------------------

// Kyiv wall-clock time on a date of March 2025 (EET, UTC+2).
instant kyiv(unsigned d, int h, int mi = 0, int sec = 0) {
  // The fixed two hours hold until the clocks change at the end of March. For hour 0 this asks utc
  // for hour -2, which has to mean 22:00 UTC on the day before.
  return utc(2025, 3, d, h - 2, mi, sec);
}
// Both hours are on the same date, so an outage past midnight cannot be made with this.
slot outageOn(unsigned d, int from, int to, bool possible = false) {
  return {kyiv(d, from), kyiv(d, to), possible};
}

// Holds the part of a dayChange that the tables compare: the date and the labels before and after.
// Key, tab and start of day are left out and have a test of their own.
struct changedDay {
  std::string date;
  std::vector<std::string> before, after;
  friend bool operator==(const changedDay&, const changedDay&) = default;
};
std::vector<changedDay> changedDays(const std::vector<dayChange>& days) {
  std::vector<changedDay> out;
  for (const dayChange& d : days) out.push_back({d.date, d.before, d.after});
  return out;
}

// Today and tomorrow are compared, by the labels of their outages rather than by raw instants.
// That is why an end moved by 30 seconds is no change, while a possible outage that turns definite
// is one: its label loses the question mark. The result is in day order even when the new list is
// not.
TEST(ScheduleChange, Days) {
  // 10:00 Kyiv on 1 March; the old schedule was downloaded at 09:30.
  const instant now = kyiv(1, 10);
  const instant saved = kyiv(1, 9, 30);
  const slot today = outageOn(1, 14, 18);
  const std::vector<std::string> todayLabel = {"14:00 — 18:00"};
  const struct {
    const char* name;
    std::vector<slot> before, after;
    std::vector<changedDay> want;
    // Decides which days the old schedule could have known. One saved on 28 February covers 1
    // March but not 2 March, so its silence about 2 March means unknown, not free of outages, and
    // the first publication of that day is not reported as a change.
    instant oldSaved;
  } cases[] = {
      {"equal schedules", {today}, {today}, {}, saved},
      {"tomorrow published",
       {today},
       {today, outageOn(2, 8, 12)},
       {{"2025-03-02", {}, {"08:00 — 12:00"}}},
       saved},
      {"an outage moved",
       {today},
       {outageOn(1, 15, 19)},
       {{"2025-03-01", todayLabel, {"15:00 — 19:00"}}},
       saved},
      {"tomorrow withdrawn",
       {today, outageOn(2, 8, 12)},
       {today},
       {{"2025-03-02", {"08:00 — 12:00"}, {}}},
       saved},
      {"both days, in day order",
       {today, outageOn(2, 8, 12)},
       {outageOn(2, 8, 13), today, outageOn(1, 20, 22)},
       {{"2025-03-01", todayLabel, {"14:00 — 18:00", "20:00 — 22:00"}},
        {"2025-03-02", {"08:00 — 12:00"}, {"08:00 — 13:00"}}},
       saved},
      // What is over already is no change: an outage that ended, and the
      // start of the one going on.
      {"only the past part of today",
       {outageOn(1, 6, 8), outageOn(1, 9, 12), today},
       {outageOn(1, 5, 7), outageOn(1, 8, 12), today},
       {},
       saved},
      // The labels are those of the interval list, not cut to now.
      {"the outage going on ends later",
       {outageOn(1, 9, 12)},
       {outageOn(1, 9, 13)},
       {{"2025-03-01", {"09:00 — 12:00"}, {"09:00 — 13:00"}}},
       saved},
      {"an end moved by seconds", {today}, {{kyiv(1, 14), kyiv(1, 18, 0, 30), false}}, {}, saved},
      {"a possible outage turned definite",
       {outageOn(1, 14, 18, true)},
       {today},
       {{"2025-03-01", {"?  14:00 — 18:00"}, todayLabel}},
       saved},
      // Saved yesterday it could hold today but not tomorrow; two days ago,
      // neither.
      {"old schedule from yesterday",
       {},
       {today, outageOn(2, 8, 12)},
       {{"2025-03-01", {}, todayLabel}},
       kyiv(1, 9) - 11h},
      {"old schedule from two days ago", {}, {today, outageOn(2, 8, 12)}, {}, kyiv(1, 9) - 48h},
  };
  for (const auto& c : cases) {
    const snapshot old{"kyiv", "3.1", c.oldSaved, c.before};
    const snapshot fresh{"kyiv", "3.1", now, c.after};
    // The empty map of sent keys keeps earlier announcements out of this table.
    EXPECT_EQ(changedDays(scheduleChange(old, fresh, now, {})), c.want) << c.name;
  }
}

TEST(ScheduleChange, NoneToCompare) {
  const instant now = kyiv(1, 10);
  const snapshot old{"kyiv", "3.1", kyiv(1, 9), {outageOn(1, 14, 18)}};
  const snapshot fresh{"kyiv", "3.1", now, {outageOn(1, 15, 18)}};
  // The untouched pair has to differ first; otherwise the empty results below would prove nothing.
  ASSERT_EQ(scheduleChange(old, fresh, now, {}).size(), 1u);
  // Takes copies, so a check cannot alter the snapshots that the next one starts from.
  const auto changed = [&](snapshot a, snapshot b) {
    return !scheduleChange(a, b, now, {}).empty();
  };
  snapshot other = fresh;
  other.Queue = "3.2";
  EXPECT_FALSE(changed(old, other)) << "another group";
  other = fresh;
  other.Region = "lvivska-oblast";
  EXPECT_FALSE(changed(old, other)) << "another region";
  // The region is cleared on both sides, so the two still match each other and the refusal comes
  // from the missing region itself.
  snapshot empty = old;
  empty.Region.clear();
  other = fresh;
  other.Region.clear();
  EXPECT_FALSE(changed(empty, other)) << "no region";
  empty = old;
  empty.Saved = kNoTime;
  EXPECT_FALSE(changed(empty, fresh)) << "no old schedule";
  other = fresh;
  other.Saved = kNoTime;
  EXPECT_FALSE(changed(old, other)) << "no new schedule";
}

TEST(ScheduleChange, KeysAndSentDays) {
  const instant now = kyiv(1, 10);
  const snapshot old{"kyiv", "3.1", kyiv(1, 9), {outageOn(1, 14, 18)}};
  const snapshot fresh{"kyiv", "3.1", now, {outageOn(1, 15, 18), outageOn(2, 8, 12, true)}};
  const auto days = scheduleChange(old, fresh, now, {});
  ASSERT_EQ(days.size(), 2u);
  // The key ends in the new labels of the day. A further change to the same day therefore has
  // another key and is announced, while the same version downloaded again is not.
  EXPECT_EQ(days[0].key, "kyiv/3.1/2025-03-01/changed/15:00 — 18:00");
  // Tab 0 is today and tab 1 tomorrow, and `day` is the Kyiv midnight that the date begins with.
  EXPECT_EQ(days[0].tab, 0);
  EXPECT_EQ(days[0].day, kyiv(1, 0));
  EXPECT_EQ(days[1].key, "kyiv/3.1/2025-03-02/changed/?  08:00 — 12:00");
  EXPECT_EQ(days[1].tab, 1);

  // A day already announced with these outages is left out, and with every
  // day announced there is nothing to say; a flip back to the old version
  // is a new announcement.
  const auto rest = scheduleChange(old, fresh, now, {{days[0].key, 1}});
  // Days are filtered one by one: the first has been announced, the second is still reported.
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].date, "2025-03-02");
  EXPECT_TRUE(scheduleChange(old, fresh, now, {{days[0].key, 1}, {days[1].key, 1}}).empty());
  // The arguments are swapped to play the return to the earlier version. Its labels make keys that
  // are not among the sent ones.
  const auto back = scheduleChange(fresh, old, now, {{days[0].key, 1}, {days[1].key, 1}});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].key, "kyiv/3.1/2025-03-01/changed/14:00 — 18:00");
  // A day that lost its outages has nothing after the last slash, which is still a key that can be
  // recorded.
  EXPECT_EQ(back[1].key, "kyiv/3.1/2025-03-02/changed/");
}

TEST(ScheduleChange, AcrossTheSpringClockChange) {
  // 29 March 2026 lasts 23 hours in Kyiv. The evening of the 28th: tomorrow
  // is the 29th, from its midnight to the next real one; the 30th is not
  // looked at.
  const testing::farFromKyiv zone;
  const auto at = [](unsigned d, int h) {
    return kyivZone().fromLocal(std::chrono::local_days{2026y / 3 / d} + std::chrono::hours{h});
  };
  // The download of the new schedule is set to this same time and the old one is an hour earlier,
  // both on the 28th, so both can hold the 29th.
  const instant now = at(28, 20);
  const slot evening{at(29, 20), at(30, 0), false};
  // The slots in the first hour of the 30th are bait. Midnight of the 29th plus a fixed 24 hours
  // is 01:00 on the 30th, so a day measured that way would take them in and report false labels.
  // An outage that ends at midnight is written as 24:00.
  const snapshot old{
      "kyiv", "3.1", at(28, 19), {{at(29, 20), at(29, 23), false}, {at(30, 0), at(30, 1), false}}};
  const snapshot fresh{"kyiv", "3.1", now, {evening, {at(30, 0), at(30, 0) + 30min, false}}};
  const auto days = scheduleChange(old, fresh, now, {});
  EXPECT_EQ(changedDays(days),
            (std::vector<changedDay>{{"2026-03-29", {"20:00 — 23:00"}, {"20:00 — 24:00"}}}));
}

// One balloon covers both days, a line each, and shows the new outages without the old ones.
// Tomorrow lost its outage, so its line says so in words instead of being left out.
TEST(ScheduleChange, Balloon) {
  const instant now = kyiv(1, 10);
  const snapshot old{"kyiv", "3.1", kyiv(1, 9), {outageOn(1, 14, 18), outageOn(2, 8, 12)}};
  const snapshot fresh{"kyiv", "3.1", now, {outageOn(1, 14, 18), outageOn(1, 20, 22)}};
  const auto days = scheduleChange(old, fresh, now, {});
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return changeBalloon("Київ", "3.1", days, lang).title; },
      {"График изменился", "Графік змінився", "Schedule changed"}));
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return changeBalloon("Київ", "3.1", days, lang).text; },
      {"Київ · 3.1\nСегодня: 14:00 — 18:00, 20:00 — 22:00\nЗавтра: нет опубликованных отключений",
       "Київ · 3.1\nСьогодні: 14:00 — 18:00, 20:00 — 22:00\nЗавтра: немає опублікованих відключень",
       "Київ · 3.1\nToday: 14:00 — 18:00, 20:00 — 22:00\nTomorrow: no published outages"}));
  // The same lines as in the balloon, without the place on top.
  EXPECT_EQ(changeLines(days, 2),
            "Today: 14:00 — 18:00, 20:00 — 22:00\nTomorrow: no published outages");
}

// --- The reminder before power returns ------------------------------------------

TEST(DueReturn, Window) {
  // The outage from 14:00 to 18:00 Kyiv; 15 minutes before its end is 17:45.
  const instant moment = kOutage + 4h - 15min;
  // Built on the end of the outage, 16:00 UTC, and not on its start. The word `return` keeps it
  // apart from a start reminder for another outage that begins at that very moment.
  const std::string key = "kyiv/3.1/1740844800/return/15";
  // Its 15-minute moment would be 17:45, before it begins at 17:50. A notice that power is coming
  // back makes no sense before power has gone.
  const slot shortOne{kOutage + 3h + 50min, kOutage + 4h, false};  // 10 minutes long
  const struct {
    const char* name;
    instant now;
    snapshot snap;
    bool due;
    notices sent = {};
    bool failed = false;
    // The return reminder has a single lead, not a list, and 0 turns it off.
    int minutes = 15;
  } cases[] = {
      {"at the moment", moment, scheduleOf({kDefinite}, moment - 10min), true},
      {"1:59 after", moment + 119s, scheduleOf({kDefinite}, moment - 10min), true},
      {"2:00 after", moment + 2min, scheduleOf({kDefinite}, moment - 10min), false},
      {"before the moment", moment - 1ns, scheduleOf({kDefinite}, moment - 10min), false},
      {"already shown", moment, scheduleOf({kDefinite}, moment - 10min), false, {{key, 1}}},
      {"off", moment, scheduleOf({kDefinite}, moment - 10min), false, {}, false, 0},
      {"shorter than the lead", moment + 1min, scheduleOf({shortOne}, moment - 10min), false},
      {"possible outage", moment, scheduleOf({{kOutage, kOutage + 4h, true}}, moment - 10min),
       false},
      {"failed download", moment, scheduleOf({kDefinite}, moment - 10min), false, {}, true},
      {"downloaded 71 min ago", moment, scheduleOf({kDefinite}, moment - 71min), false},
      {"downloaded exactly 70 min ago", moment, scheduleOf({kDefinite}, moment - 70min), true},
      {"saved 71 min ahead of the clock", moment, scheduleOf({kDefinite}, moment + 71min), false},
      {"never downloaded", moment, scheduleOf({kDefinite}, kNoTime), false},
      {"no group", moment, {"kyiv", "", moment - 1min, {kDefinite}}, false},
  };
  for (const auto& c : cases) {
    const auto due = dueReturn(c.now, c.minutes, c.failed, c.sent, c.snap);
    // Must stop the test on a mismatch, since the lines below read the result.
    ASSERT_EQ(due.has_value(), c.due) << c.name;
    if (!due) continue;
    EXPECT_EQ(due->key, key) << c.name;
    EXPECT_EQ(due->at, moment) << c.name;
    EXPECT_EQ(due->s, kDefinite) << c.name;
  }
  // A lead as long as the outage falls at its start.
  const auto whole = dueReturn(kOutage, 240, false, {}, scheduleOf({kDefinite}));
  // 240 minutes before 18:00 is 14:00, the start itself, so a lead exactly as long as the outage
  // is still allowed.
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->key, "kyiv/3.1/1740844800/return/240");
}

// The order goes by end, where start reminders go by start.
TEST(DueReturn, EarliestEndFirst) {
  // Both due at 17:46: the one ending at 18:00 first, though later in the
  // list; with equal ends the earlier in the list.
  const slot later{kOutage + 1h, kOutage + 4h + 1min, false};
  // Ends together with kDefinite, so both have the same return key and one record silences the
  // two.
  const slot sameEnd{kOutage + 2h, kOutage + 4h, false};
  const snapshot snap = scheduleOf({later, kDefinite, sameEnd}, kOutage + 3h);
  // This is one minute into the window of the outages that end at 18:00, and the first instant of
  // the window of the one that ends at 18:01.
  const instant now = kOutage + 4h - 14min;
  auto due = dueReturn(now, 15, false, {}, snap);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->s, kDefinite);
  // With the shared key recorded, the outage that ends a minute later is the one left.
  due = dueReturn(now, 15, false, {{due->key, 0}}, snap);
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(due->s, later);
  EXPECT_EQ(due->key, "kyiv/3.1/1740844860/return/15");
}

TEST(DueReturn, Balloon) {
  const instant now = kOutage + 4h - 15min;
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return returnBalloon("Київ", "3.1", kDefinite, now, lang).title; },
      {"Скоро включат свет", "Скоро увімкнуть світло", "Power back soon"}));
  // At 17:45:30 there are 14 and a half minutes left, which is rounded up to 15 as in the start
  // reminder.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return returnBalloon("Київ", "3.1", kDefinite, now + 30s, lang).text; },
      {"Київ · 3.1\nПо графику свет через 15 мин: 14:00 — 18:00",
       "Київ · 3.1\nЗа графіком світло через 15 хв: 14:00 — 18:00",
       "Київ · 3.1\nPower back in 15 min: 14:00 — 18:00"}));
}

// 0 is the entry that turns the reminder off. A value outside the fixed list, such as 45 or 180,
// is added in sorted order so that the current setting has an entry.
TEST(DueReturn, MenuChoices) {
  EXPECT_EQ(returnAlertChoices(0), (std::vector<int>{0, 5, 10, 15, 30, 60}));
  EXPECT_EQ(returnAlertChoices(15), (std::vector<int>{0, 5, 10, 15, 30, 60}));
  EXPECT_EQ(returnAlertChoices(45), (std::vector<int>{0, 5, 10, 15, 30, 45, 60}));
  EXPECT_EQ(returnAlertChoices(180), (std::vector<int>{0, 5, 10, 15, 30, 60, 180}));
}

// --- One table of kinds -------------------------------------------------------------

// At 13:45 Kyiv, for Kyiv group 3.1, each kind can be made due on its own:
// the outage at 14:00 with a 15-minute reminder, the one going on since
// 12:45 ending at 14:00 with its return reminder, the battery that does not
// last until power is back at 18:00, a release to announce, and tomorrow's
// outages changed by the download that has just come in.
struct noticeSetup {
  // Tests fill this by position, so the order of the fields matters. It is also the order of
  // priority that the table expects.
  bool change = false, outage = false, powerBack = false, battery = false, release = false;
};
constexpr instant kNoticeNow = kOutage - 15min;

// A complete program state in which the chosen kinds are due at kNoticeNow. `at.replaced` may
// point to the member `replaced` of the same object, so do not copy or move one: the copy would
// point into the original.
struct noticeWorld {
  appState app;
  snapshot replaced;
  noticeMoment at{kNoticeNow, true, nullptr, false};

  explicit noticeWorld(const noticeSetup& on) {
    app.appPrefs.City = "kyiv";
    app.appPrefs.Lang = 2;
    app.currentQueue = "3.1";
    // Ends at the instant when kDefinite begins. Its return reminder and the start reminder of
    // kDefinite therefore fall due together at 13:45.
    const slot going{kOutage - 75min, kOutage, false};
    const slot tomorrow{kOutage + 24h, kOutage + 26h, false};
    // Downloaded a minute ago for the same city and group as chosen above; a mismatch there would
    // silence the notices about the schedule.
    app.schedule.currentSnapshot = scheduleOf({going, kDefinite, tomorrow}, kNoticeNow - 1min);
    app.appPrefs.AlertLeads = on.outage ? std::vector<int>{15} : std::vector<int>{};
    app.appPrefs.ReturnAlertMinutes = on.powerBack ? 15 : 0;
    app.appPrefs.PowerLog = on.battery;
    // Set in each world, whether or not the battery kind is on: PowerLog above decides if it may
    // be announced. The balloon words the 60 as 1 min, so it is in seconds.
    app.power.status = {true, 10, 60};
    app.appPrefs.ChangeNotices = true;
    // The schedule before the download lacks tomorrow's outage, which is the one difference a
    // change notice can report.
    replaced = scheduleOf({going, kDefinite}, kNoticeNow - 20min);
    // A null pointer means that no download has just come in, and then there is no change to look
    // for.
    if (on.change) at.replaced = &replaced;
    app.online.knownRelease.Version = on.release ? "9.1.0" : "";
    at.releaseAllowed = true;
  }
};

// The early rows drop the kinds from the top one at a time, so each result shows which kind is
// next in line. The later rows start from a due notice and take away one condition.
TEST(NoticeTable, TheFirstDueInOrderOfPriority) {
  const noticeSetup all{true, true, true, true, true};
  const struct {
    const char* name;
    noticeSetup on;
    noticeKind expected;
    // An edit made after the world is built, for conditions that the five switches do not cover.
    std::function<void(noticeWorld&)> also = {};
  } cases[] = {
      // A change is due only as its download arrives: a reminder due now
      // waits for the next tick, within its two minutes.
      {"all", all, noticeKind::scheduleChange},
      {"all but the change", {false, true, true, true, true}, noticeKind::outage},
      {"power back, battery, release", {false, false, true, true, true}, noticeKind::powerBack},
      {"battery and release", {false, false, false, true, true}, noticeKind::battery},
      {"release", {false, false, false, false, true}, noticeKind::release},
      {"nothing", {}, noticeKind::none},
      {"no tray icon", all, noticeKind::none, [](noticeWorld& w) { w.at.trayIconShown = false; }},
      // Just after a change of place the old place's schedule is on show:
      // nothing about it, but the release is no place's.
      {"another place's schedule", all, noticeKind::release,
       [](noticeWorld& w) { w.app.currentQueue = "4.1"; }},
      {"change notices off", all, noticeKind::outage,
       [](noticeWorld& w) { w.app.appPrefs.ChangeNotices = false; }},
      {"the release check is busy",
       {false, false, false, false, true},
       noticeKind::none,
       [](noticeWorld& w) { w.at.releaseAllowed = false; }},
      {"on mains",
       {false, false, false, true, false},
       noticeKind::none,
       [](noticeWorld& w) { w.app.power.status.battery = false; }},
  };
  for (const auto& c : cases) {
    noticeWorld w(c.on);
    if (c.also) c.also(w);
    const auto due = nextNotice(w.app, w.at);
    // An empty result is mapped to `none`, so both outcomes fit in one comparison.
    EXPECT_EQ(due ? due->kind : noticeKind::none, c.expected) << c.name;
  }
}

// The time stands still here, and recordNotice alone moves the table on to the next kind. A caller
// that shows a notice without recording it would get the same one on the next call.
TEST(NoticeTable, EachShowsOnceAndTheNextComesOnALaterCall) {
  noticeWorld w({false, true, true, true, true});
  const std::string place = "Kyiv (city) · 3.1\n";
  const struct {
    noticeKind kind;
    const char* title;
    std::string text;
    noticeSave save;
  } expected[] = {
      {noticeKind::outage, "Scheduled outage soon", place + "Scheduled in 15 min: 14:00 — 18:00",
       noticeSave::store},
      {noticeKind::powerBack, "Power back soon", place + "Power back in 15 min: 12:45 — 14:00",
       noticeSave::store},
      {noticeKind::battery, "Battery may run out",
       place + "Battery for 1 min · not enough until 18:00", noticeSave::store},
      {noticeKind::release, "Kestro update available", "Version 9.1.0. Open Update and rollback.",
       noticeSave::prefs},
  };
  for (const auto& e : expected) {
    const auto due = nextNotice(w.app, w.at);
    ASSERT_TRUE(due) << static_cast<int>(e.kind);
    EXPECT_EQ(due->kind, e.kind);
    EXPECT_EQ(due->text.title, e.title);
    EXPECT_EQ(due->text.text, e.text);
    // The release is the one kind in this table that is not realtime: it does not lose its meaning
    // within minutes.
    EXPECT_EQ(due->realtime, e.kind != noticeKind::release);
    // The return value tells the caller what to write to disk: the store of sent keys for the
    // first three, the preferences for the release, which is remembered by version in
    // LastReleaseNotice.
    EXPECT_EQ(recordNotice(w.app, *due, kNoticeNow), e.save);
  }
  EXPECT_FALSE(nextNotice(w.app, w.at));
  EXPECT_EQ(w.app.appPrefs.LastReleaseNotice, "9.1.0");
  const std::int64_t shown = splitSeconds(kNoticeNow).whole.time_since_epoch().count();
  // The battery key holds the time when power is back: 11:45 UTC plus 15 minutes plus 4 hours is
  // 16:00. The outage going on and kDefinite touch, so they count as one stretch that ends at
  // 18:00 Kyiv and not at 14:00.
  EXPECT_EQ(
      w.app.sentNotices,
      (notices{{perLeadKey(kOutage, 15, w.app.schedule.currentSnapshot), shown},
               {returnKey(kOutage, 15, w.app.schedule.currentSnapshot), shown},
               {"kyiv/3.1/" + std::to_string(shown + 15 * 60 + 4 * 3600) + "/battery", shown}}));
}

TEST(NoticeTable, AChangeRecordsEachDayAndItsClickOpensTheFirst) {
  noticeWorld w({true, false, false, false, false});
  // Today's outage ahead moves too: both days in one balloon.
  w.replaced.Slots[1].End = kOutage + 3h;
  // The edit above is seen because at.replaced points to w.replaced. Slot 1 is kDefinite, so the
  // old schedule now ends it at 17:00.
  const auto due = nextNotice(w.app, w.at);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, noticeKind::scheduleChange);
  EXPECT_EQ(due->text.text,
            "Kyiv (city) · 3.1\nToday: 12:45 — 14:00, 14:00 — 18:00\nTomorrow: 14:00 — 16:00");
  // A key for each day in the balloon. Both have to be recorded, or the other day would be
  // announced again by itself.
  EXPECT_EQ(due->keys.size(), 2u);
  EXPECT_EQ(recordNotice(w.app, *due, kNoticeNow), noticeSave::store);
  EXPECT_EQ(w.app.sentNotices.size(), 2u);
  EXPECT_FALSE(nextNotice(w.app, w.at)) << "a change already announced";
  // The notice carries the first changed day, today, and that is the tab a click opens.
  EXPECT_EQ(clickOf({due->kind, due->day}, kNoticeNow).tab, 0);
}

// toggleNoticeSwitch takes an index into the list from noticeSwitches, so a menu must use the same
// order. An index outside the list returns false. Fresh preferences start with both switches on.
TEST(NoticeTable, ASwitchTurnsItsKindOnAndOff) {
  const std::vector<noticeSwitch> switches = noticeSwitches();
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0].kind, noticeKind::scheduleChange);
  EXPECT_EQ(switches[1].kind, noticeKind::emergency);
  prefs p;
  EXPECT_TRUE(toggleNoticeSwitch(p, 0));
  EXPECT_FALSE(p.ChangeNotices);
  EXPECT_TRUE(toggleNoticeSwitch(p, 0));
  EXPECT_TRUE(p.ChangeNotices);
  EXPECT_TRUE(toggleNoticeSwitch(p, 1));
  EXPECT_FALSE(p.EmergencyNotices);
  EXPECT_FALSE(toggleNoticeSwitch(p, 2));
  EXPECT_FALSE(toggleNoticeSwitch(p, -1));
}

// The tab is worked out at the time of the click from the stored day. A change to 2 March opens
// tab 1 on 1 March but tab 0 five minutes after midnight, and once its day has gone by it opens
// none.
TEST(NoticeTable, WhatAClickShows) {
  const instant today = kyiv(1, 0);
  const instant tomorrow = kyiv(2, 0);
  const struct {
    const char* name;
    shownNotice last;
    instant now;
    // nullopt means that no tab is asked for, which differs from tab 0.
    std::optional<int> tab;
  } cases[] = {
      {"today's change", {noticeKind::scheduleChange, today}, kyiv(1, 10), 0},
      {"an emergency", {noticeKind::emergency, kNoTime}, kyiv(1, 10), 2},
      {"tomorrow's change", {noticeKind::scheduleChange, tomorrow}, kyiv(1, 10), 1},
      {"tomorrow's change after midnight",
       {noticeKind::scheduleChange, tomorrow},
       kyiv(2, 0, 5),
       0},
      {"a change of a day gone by", {noticeKind::scheduleChange, today}, kyiv(2, 10), std::nullopt},
      // Kinds without a day leave the widget as it is, whatever came before.
      {"the battery", {noticeKind::battery, tomorrow}, kyiv(1, 10), std::nullopt},
      {"a reminder", {noticeKind::outage, kNoTime}, kyiv(1, 10), std::nullopt},
      {"the release", {noticeKind::release, kNoTime}, kyiv(1, 10), std::nullopt},
      {"none yet", {}, kyiv(1, 10), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(clickOf(c.last, c.now).tab, c.tab) << c.name;
}

}  // namespace
}  // namespace kestro

namespace kestro {
namespace {

TEST(Emergencies, OneBalloonNamesTheNewestAndCountsTheOthers) {
  const instant now = testing::utc(2025, 3, 1, 8, 0);
  incidentData data;
  data.Region = "kyivska-oblast";
  data.Checked = data.SourceChecked = now;
  // The url serves three ends here: it makes the headline, fills the link and ends the key. A span
  // such as 19h converts to minutes without loss.
  const auto report = [&](std::string url, minutes ago, bool emergency) {
    data.Notices.push_back({"Report " + url, url, "Source", now - ago, emergency});
  };
  report("a", 90min, true);
  report("b", 30min, true);   // the newest, though not listed first
  report("c", 30min, true);   // as new, but listed after it
  report("d", 10min, false);  // no emergency
  report("e", 19h, true);     // too old
  const auto due = dueIncident(data, now, {}, "Ладан", 2);
  ASSERT_TRUE(due);
  // Keys keep the order of the list, not that of age. The reports that are merely counted are here
  // too, so recording this notice silences the three together.
  EXPECT_EQ(due->keys,
            (std::vector<std::string>{"kyivska-oblast/incident/a", "kyivska-oblast/incident/b",
                                      "kyivska-oblast/incident/c"}));
  EXPECT_EQ(due->text.title, "Emergency outages");
  // One headline is shown and the rest become a number: three are due, less the one named, gives
  // 2.
  EXPECT_EQ(due->text.text, "Ладан\nReport b\nand 2 more");
  EXPECT_EQ(dueIncident(data, now, {}, "Ладан", 1)->text.text, "Ладан\nReport b\nі ще 2");

  // Announced ones drop out; with none left nothing is due.
  const notices sent{{"kyivska-oblast/incident/a", 1}, {"kyivska-oblast/incident/b", 1}};
  // With a single report left the line with the count goes away.
  EXPECT_EQ(dueIncident(data, now, sent, "Ладан", 0)->text.text, "Ладан\nReport c");
  const notices all{{"kyivska-oblast/incident/a", 1},
                    {"kyivska-oblast/incident/b", 1},
                    {"kyivska-oblast/incident/c", 1}};
  EXPECT_FALSE(dueIncident(data, now, all, "Ладан", 0));
}

TEST(Emergencies, BalloonFieldsAreCutOnCharacters) {
  // 255 UTF-16 units fit a 256-unit field: one is kept for the zero.
  EXPECT_EQ(fitBalloonField(std::string(300, 'x'), 256), std::string(255, 'x'));
  // Two units and the closing zero fill the field exactly; one more letter, as in the next check,
  // is cut.
  EXPECT_EQ(fitBalloonField("ab", 3), "ab");
  EXPECT_EQ(fitBalloonField("abc", 3), "ab");
  // A character beyond the BMP takes two units and is not split.
  EXPECT_EQ(fitBalloonField("a\xF0\x9F\x94\x8C", 3), "a");
  // One unit for the letter, two for the pair and one for the zero make four, so here the
  // character fits.
  EXPECT_EQ(fitBalloonField("a\xF0\x9F\x94\x8C", 4), "a\xF0\x9F\x94\x8C");
  // Sizes count UTF-16 units, not bytes: these three letters take six bytes in UTF-8 but three
  // units.
  EXPECT_EQ(fitBalloonField("Ладан", 4), "Лад");
}

}  // namespace
}  // namespace kestro
