/*
 * Checks the texts and positions that the panel derives from a snapshot and a moment: the
 * headline, the shown day, places on the timeline, labels, interval rows, the footer and the time
 * of the next repaint. The functions get the current time, and where needed the language, as
 * arguments, so each table row is a call of its own with no state carried over. The dates include
 * both clock changes of 2025, because days are cut and measured by Kyiv's calendar and not in
 * blocks of 24 hours. Language index 2 is English, and the sets of three texts run Russian,
 * Ukrainian, English.
 */
#include "headline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using testing::utc;

// A Kyiv wall-clock moment; hour 24 is the next day's midnight.
instant kyiv(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  // The hours are added to the local date before the conversion, so 26 rolls over to 02:00 of the
  // next day and each moment gets the UTC offset in force on its own date.
  return kyivZone().fromLocal(
      localTime{local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s}});
}

// The third field tells the two kinds of slot apart: false is a definite outage, true a possible
// one.
slot definite(instant start, instant end) {
  return {start, end, false};
}
slot possible(instant start, instant end) {
  return {start, end, true};
}

// All four texts and the kind on one line, so that a table row reads as what
// the card and the tooltip show.
std::string shown(const headlineText& h) {
  return h.label + " | " + h.state + " | " + h.title + " | " + h.detail + " | " +
         std::to_string(h.kind);
}

// Gives instants a readable form, so that a failed check prints times.
std::string text(instant t) {
  return formatRfc3339(t, 0s, true, false);
}

snapshot savedAt(instant saved, std::vector<slot> slots) {
  return {"kyiv", "3.1", saved, std::move(slots)};
}

TEST(headlineTest, EachOutcomeInEachLanguage) {
  // A named object, so that it lasts until the test ends; an unnamed one would be gone after this
  // statement.
  testing::farFromKyiv zone;
  const instant now = kyiv(2024, 12, 15, 10);
  // The gaps leave room for every phase of a day: 08:30 is before the first slot, 10:00 inside the
  // possible one, 11:30 between the two, 13:15 inside the definite one and 16:00 after both.
  const snapshot fresh =
      savedAt(now - 5min, {possible(kyiv(2024, 12, 15, 9), kyiv(2024, 12, 15, 11)),
                           definite(kyiv(2024, 12, 15, 13), kyiv(2024, 12, 15, 15, 30))});
  struct testCase {
    const char* name;
    std::string_view group;
    snapshot snap;
    bool fetching, failed;
    instant at;
    testing::languageTexts want;
  };
  // The number at the end of each text is the kind: 0 when there is no usable schedule, 1 for a
  // definite outage going on, 2 for a definite one ahead or a day that is over, 3 for a possible
  // one, whether going on or ahead.
  const testCase cases[] = {
      {"no group",
       "",
       fresh,
       false,
       false,
       now,
       {"ДАННЫЕ | Нет подчерги | Выбери подчергу | Нажми «ГПВ» справа вверху | 0",
        "ДАНІ | Немає підчерги | Обери підчергу | Натисни «ГПВ» праворуч угорі | 0",
        "SCHEDULE | No group | Choose a group | Click Group at the top right | 0"}},
      {"loading",
       "3.1",
       {},
       true,
       false,
       now,
       {"ДАННЫЕ | Подключение | Календарь | Загружаем опубликованный график | 0",
        "ДАНІ | Підключення | Календар | Завантажуємо опублікований графік | 0",
        "SCHEDULE | Connecting | Calendar | Loading the published schedule | 0"}},
      {"no data",
       "3.1",
       {},
       false,
       false,
       now,
       {"ДАННЫЕ | Нет данных | Нет графика | Нажми ↻ или открой сайт поставщика | 0",
        "ДАНІ | Немає даних | Немає графіка | Натисни ↻ або відкрий сайт постачальника | 0",
        "SCHEDULE | No data | No schedule | Click ↻ or open the source | 0"}},
      {"stale",
       "3.1",
       fresh,
       false,
       true,
       now,
       {"СОХРАНЁННЫЕ ДАННЫЕ | Не проверено | Старый график | Нажми ↻, чтобы проверить "
        "обновления | 0",
        "ЗБЕРЕЖЕНІ ДАНІ | Не перевірено | Старий графік | Натисни ↻, щоб перевірити оновлення "
        "| 0",
        "CACHED DATA | Not verified | Stale schedule | Click ↻ to check for updates | 0"}},
      {"no intervals today",
       "3.1",
       savedAt(now - 5min, {}),
       false,
       false,
       now,
       {"ДАННЫЕ | Нет интервалов | Нет графика | Наличие света не подтверждено | 0",
        "ДАНІ | Немає інтервалів | Немає графіка | Наявність світла не підтверджена | 0",
        "SCHEDULE | No intervals | No schedule | Power availability is not confirmed | 0"}},
      {"possible now",
       "3.1",
       fresh,
       false,
       false,
       now,
       {"ВОЗМОЖНОЕ ОТКЛЮЧЕНИЕ | Возможно | До 11:00 | До конца: 1 ч | 3",
        "МОЖЛИВЕ ВІДКЛЮЧЕННЯ | Можливо | До 11:00 | До кінця: 1 год | 3",
        "POSSIBLE OUTAGE | Possible | Until 11:00 | Ends in 1 h | 3"}},
      {"definite now",
       "3.1",
       fresh,
       false,
       false,
       kyiv(2024, 12, 15, 13, 15),
       {"ПО ГРАФИКУ | Отключение | До 15:30 | До конца: 2 ч 15 мин | 1",
        "ЗА ГРАФІКОМ | Відключення | До 15:30 | До кінця: 2 год 15 хв | 1",
        "ACCORDING TO SCHEDULE | Outage | Until 15:30 | Ends in 2 h 15 min | 1"}},
      {"possible next",
       "3.1",
       fresh,
       false,
       false,
       kyiv(2024, 12, 15, 8, 30),
       {"ВОЗМОЖНОЕ ОТКЛЮЧЕНИЕ | Возможно | 09:00 — 11:00 | До начала: 30 мин | 3",
        "МОЖЛИВЕ ВІДКЛЮЧЕННЯ | Можливо | 09:00 — 11:00 | До початку: 30 хв | 3",
        "POSSIBLE OUTAGE | Possible | 09:00 — 11:00 | Starts in 30 min | 3"}},
      {"definite next",
       "3.1",
       fresh,
       false,
       false,
       kyiv(2024, 12, 15, 11, 30),
       {"СЛЕДУЮЩЕЕ ОТКЛЮЧЕНИЕ | Следующее | 13:00 — 15:30 | До начала: 1 ч 30 мин | 2",
        "НАСТУПНЕ ВІДКЛЮЧЕННЯ | Наступне | 13:00 — 15:30 | До початку: 1 год 30 хв | 2",
        "NEXT OUTAGE | Next | 13:00 — 15:30 | Starts in 1 h 30 min | 2"}},
      {"day over",
       "3.1",
       fresh,
       false,
       false,
       kyiv(2024, 12, 15, 16),
       {"ПО ГРАФИКУ | На сегодня всё | Больше нет | Проверь вкладку «Завтра» | 2",
        "ЗА ГРАФІКОМ | На сьогодні все | Більше немає | Перевір вкладку «Завтра» | 2",
        "ACCORDING TO SCHEDULE | Done for today | No more today | Check the Tomorrow tab | 2"}},
  };
  for (const auto& c : cases) {
    snapshot snap = c.snap;
    // Without this the 16:00 row would meet a snapshot saved at 09:55, over six hours old, and
    // read as stale. A zero save time is left alone, because it is what marks the loading and
    // no-data rows as having no snapshot.
    if (!isZero(snap.Saved)) snap.Saved = c.at - 5min;  // fresh at every `at`
    EXPECT_TRUE(testing::saysInEachLanguage(
        [&](int lang) { return shown(headline(c.group, snap, c.fetching, c.failed, lang, c.at)); },
        c.want))
        << c.name;
  }
}

// Which rule wins at the edges: the order of the rules, the ends of a slot,
// the age of the snapshot and the Kyiv day.
TEST(headlineTest, BoundariesBetweenTheRules) {
  testing::farFromKyiv zone;
  const instant d = kyiv(2024, 12, 15);
  // The last slot ends at the midnight that closes the day, which makes it possible to check how
  // such an end is written.
  const std::vector<slot> day = {definite(kyiv(2024, 12, 15, 8), kyiv(2024, 12, 15, 12)),
                                 possible(kyiv(2024, 12, 15, 14), kyiv(2024, 12, 15, 16)),
                                 definite(kyiv(2024, 12, 15, 22), kyiv(2024, 12, 16))};
  // The defaults describe a fresh snapshot for a known group, so a row names only what it changes;
  // now has no default and has to be given.
  struct testCase {
    const char* name;
    std::string_view group = "3.1";
    std::vector<slot> slots = {};
    instant now;
    nanoseconds age = 5min;  // of the snapshot
    bool noSnapshot = false;
    bool fetching = false, failed = false;
    std::string want;  // title | detail | kind
  };
  // A slot includes its start and excludes its end: at 08:00 the first one is going on, at 12:00
  // the headline has moved on to 14:00. Remaining time is cut to whole minutes, so 1 h 0 min 59.5
  // s reads as 1 h, and anything below a minute gets its own text. Tomorrow's slots never become
  // the next outage; they leave today as over, or as without a schedule if it had none.
  const testCase cases[] = {
      {.name = "before the first slot",
       .slots = day,
       .now = d + 7h,
       .want = "08:00 — 12:00 | Starts in 1 h | 2"},
      {.name = "at a slot's start it is going on",
       .slots = day,
       .now = d + 8h,
       .want = "Until 12:00 | Ends in 4 h | 1"},
      {.name = "minutes are truncated",
       .slots = day,
       .now = d + 10h + 59min + 500ms,
       .want = "Until 12:00 | Ends in 1 h | 1"},
      {.name = "under a minute left",
       .slots = day,
       .now = d + 12h - 1ms,
       .want = "Until 12:00 | Ends in < 1 min | 1"},
      {.name = "at its end it is over",
       .slots = day,
       .now = d + 12h,
       .want = "14:00 — 16:00 | Starts in 2 h | 3"},
      {.name = "an end at midnight reads 00:00",
       .slots = day,
       .now = d + 22h + 30min,
       .want = "Until 00:00 | Ends in 1 h 30 min | 1"},
      {.name = "a slot begun yesterday",
       .slots = {definite(kyiv(2024, 12, 14, 23), kyiv(2024, 12, 15, 2))},
       .now = d + 1h,
       .want = "Until 02:00 | Ends in 1 h | 1"},
      {.name = "a possible slot going on comes before a definite one",
       .slots = {possible(d + 10h, d + 13h), definite(d + 12h, d + 15h)},
       .now = d + 12h + 30min,
       .want = "Until 13:00 | Ends in 30 min | 3"},
      {.name = "a possible slot going on comes before a later definite one",
       .slots = {possible(d + 10h, d + 11h), definite(d + 12h, d + 15h)},
       .now = d + 10h,
       .want = "Until 11:00 | Ends in 1 h | 3"},
      {.name = "today over, tomorrow pending",
       .slots = {definite(d + 8h, d + 12h), definite(kyiv(2024, 12, 16), kyiv(2024, 12, 16, 4))},
       .now = d + 13h,
       .want = "No more today | Check the Tomorrow tab | 2"},
      {.name = "nothing today, tomorrow has slots",
       .slots = {definite(kyiv(2024, 12, 16, 8), kyiv(2024, 12, 16, 12))},
       .now = d + 10h,
       .want = "No schedule | Power availability is not confirmed | 0"},
      {.name = "saved 70 minutes ago is trusted",
       .slots = day,
       .now = d + 7h,
       .age = 70min,
       .want = "08:00 — 12:00 | Starts in 1 h | 2"},
      {.name = "saved 70 minutes and 1 second ago is stale",
       .slots = day,
       .now = d + 7h,
       .age = 70min + 1s,
       .want = "Stale schedule | Click ↻ to check for updates | 0"},
      {.name = "a failed request with a fresh snapshot",
       .slots = day,
       .now = d + 7h,
       .failed = true,
       .want = "Stale schedule | Click ↻ to check for updates | 0"},
      {.name = "no snapshot outranks a failed request",
       .now = d + 7h,
       .noSnapshot = true,
       .failed = true,
       .want = "No schedule | Click ↻ or open the source | 0"},
      {.name = "no group outranks everything",
       .group = "",
       .slots = day,
       .now = d + 9h,
       .failed = true,
       .want = "Choose a group | Click Group at the top right | 0"},
      {.name = "no group outranks loading",
       .group = "",
       .now = d + 9h,
       .noSnapshot = true,
       .fetching = true,
       .want = "Choose a group | Click Group at the top right | 0"},
  };
  for (const auto& c : cases) {
    // An empty snapshot and a saved one without slots are different cases: both are titled No
    // schedule, but only the first advises a refresh. The age is taken back from the row's own
    // now, so 70 minutes at 07:00 means saved at 05:50.
    const snapshot snap = c.noSnapshot ? snapshot{} : savedAt(c.now - c.age, c.slots);
    const headlineText h = headline(c.group, snap, c.fetching, c.failed, 2, c.now);
    // Label and state are left out here; the language table above covers them.
    EXPECT_EQ(h.title + " | " + h.detail + " | " + std::to_string(h.kind), c.want) << c.name;
  }
}

TEST(headlineTest, ShownDayIsTheCalendarDaysMidnight) {
  testing::farFromKyiv zone;
  struct testCase {
    instant now;
    int tab;
    instant want;
  };
  // Tab 1 is the next calendar midnight, not 24 hours later. From 22:00 UTC on 29 March the next
  // one is 21:00 UTC on the 30th, while a fixed 24 hours would land an hour past it, and in autumn
  // an hour short.
  const testCase cases[] = {
      // Just after Kyiv midnight, still the previous day in UTC and on the machine.
      {utc(2024, 12, 14, 22, 30), 0, utc(2024, 12, 14, 22)},
      {utc(2024, 12, 14, 22, 30), 1, utc(2024, 12, 15, 22)},
      // The spring day has 23 hours, the autumn day 25.
      {utc(2025, 3, 30, 9), 0, utc(2025, 3, 29, 22)},
      {utc(2025, 3, 30, 9), 1, utc(2025, 3, 30, 21)},
      {utc(2025, 10, 26, 9), 0, utc(2025, 10, 25, 21)},
      {utc(2025, 10, 26, 9), 1, utc(2025, 10, 26, 22)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownDay(c.now, c.tab), c.want) << text(c.now) << " tab " << c.tab;
  }
}

TEST(headlineTest, TimelineFollowsTheWallClock) {
  testing::farFromKyiv zone;
  const instant winter = kyiv(2024, 12, 15);
  const instant spring = kyiv(2025, 3, 30);
  const instant autumn = kyiv(2025, 10, 26);
  struct testCase {
    instant t, day;
    int want;
  };
  // The track is 404 units for 24 hours on the clock, with fractions dropped: 12:00 is at 202, and
  // 22:00 at 370.3 becomes 370. Counting the hours elapsed since midnight would put 22:00 at 353
  // in spring and 387 in autumn. A moment on another date gives 404, even one before the day, so
  // slots have to be cut to the day first.
  const testCase cases[] = {
      {winter, winter, 0},
      {winter + 12h, winter, 202},
      {winter + 23h + 59min + 59s, winter, 403},
      {winter + 24h, winter, 404},  // the midnight ending the day
      {winter - 1h, winter, 404},   // the day before
      // 22:00 on the clock, 21 or 23 hours after midnight.
      {spring + 21h, spring, 370},
      {autumn + 23h, autumn, 370},
      {kyiv(2025, 3, 30, 4), spring, 67},
      {kyiv(2025, 3, 31), spring, 404},
      {kyiv(2025, 10, 27), autumn, 404},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timelineX(c.t, c.day), c.want) << text(c.t);
  }
}

// A slot from 22:00 into the next day, cut at midnight, spans x 370 to the
// right end of the track (388 to 422 on the panel) on ordinary and clock-change days alike.
TEST(headlineTest, LateSlotReachesTheEndOfTheTrack) {
  testing::farFromKyiv zone;
  for (const auto date : {2024y / 12 / 15, 2025y / 3 / 30, 2025y / 10 / 26}) {
    const int y = static_cast<int>(date.year());
    const auto m = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    const instant now = kyiv(y, m, d, 9);
    // Hour 26 is 02:00 of the following day, so slotsFor has to shorten the slot to the coming
    // midnight.
    const auto cut = slotsFor(now, {definite(kyiv(y, m, d, 22), kyiv(y, m, d, 26))});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(timelineX(cut[0].Start, shownDay(now, 0)), 370) << text(now);
    // The cut end already belongs to the next date, and it is this case that timelineX places at
    // the right end instead of at 0.
    EXPECT_EQ(timelineX(cut[0].End, shownDay(now, 0)), 404) << text(now);
  }
}

TEST(headlineTest, TabAndGroupLabels) {
  testing::farFromKyiv zone;
  // 00:30 on New Year's Day in Kyiv, still 31 December in UTC.
  const instant newYear = utc(2024, 12, 31, 22, 30);
  // The date comes from Kyiv's calendar; taken from UTC, the label would still read 31.12.
  EXPECT_TRUE(testing::saysInEachLanguage([&](int lang) { return tabLabel(0, newYear, lang); },
                                          {"Сегодня 01.01", "Сьогодні 01.01", "Today 01.01"}));
  EXPECT_TRUE(testing::saysInEachLanguage([&](int lang) { return tabLabel(1, newYear, lang); },
                                          {"Завтра 02.01", "Завтра 02.01", "Tomorrow 02.01"}));
  EXPECT_TRUE(
      testing::saysInEachLanguage([&](int lang) { return tabLabel(2, newYear, lang); },
                                  {"Другие отключения", "Інші відключення", "Other outages"}));
  // The day after 28 February in a leap year.
  EXPECT_EQ(tabLabel(1, kyiv(2024, 2, 28, 23, 59), 2), "Tomorrow 29.02");
  // This day has 25 hours, so 24 hours after its midnight it is still 23:00 on the 26th; tomorrow
  // has to be found by date.
  EXPECT_EQ(tabLabel(1, kyiv(2025, 10, 26, 23, 30), 2), "Tomorrow 27.10");

  EXPECT_TRUE(testing::saysInEachLanguage([](int lang) { return groupButtonLabel("3.1", lang); },
                                          {"ГПВ 3.1", "ГПВ 3.1", "Group 3.1"}));
  // A missing group shows as a question mark, not as an empty place.
  EXPECT_EQ(groupButtonLabel("", 2), "Group ?");
}

TEST(headlineTest, IntervalRows) {
  testing::farFromKyiv zone;
  const instant d = kyiv(2025, 3, 30);
  const instant next = kyiv(2025, 3, 31);
  EXPECT_EQ(intervalLabel(definite(kyiv(2025, 3, 30, 8), kyiv(2025, 3, 30, 12))), "08:00 — 12:00");
  // In a row an end at midnight reads 24:00, whereas the headline writes 00:00. The question mark
  // in front sets a possible slot apart.
  EXPECT_EQ(intervalLabel(possible(kyiv(2025, 3, 30, 22), next)), "?  22:00 — 24:00");
  // Durations count real minutes: the spring day's whole slot lasts 23 hours.
  EXPECT_EQ(intervalDuration(definite(d, next), 2), "23 h");
  // Seconds are dropped, not rounded up to an hour, and below one hour no hours are shown. Whole
  // hours likewise leave out the minutes.
  EXPECT_EQ(intervalDuration(definite(d + 8h, d + 8h + 59min + 59s), 2), "59 min");
  // After an hour the minutes take two digits, so five minutes read 05.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [&](int lang) { return intervalDuration(definite(d + 8h, d + 9h + 5min), lang); },
      {"1 ч 05 мин", "1 год 05 хв", "1 h 05 min"}));
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) { return moreIntervalsLine(2, lang); },
      {"Ещё 2 · см. «График ↗»", "Ще 2 · див. «Графік ↗»", "2 more · see Schedule ↗"}));
}

TEST(headlineTest, FooterStatus) {
  testing::farFromKyiv zone;
  // Without a time the footer names the time zone instead, and an interval of 0 reads as manual.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) { return footerStatus(kNoTime, 0, lang); },
      {"Ritmo UA · время Киева · вручную  ▾", "Ritmo UA · час Києва · вручну  ▾",
       "Ritmo UA · Kyiv time · manual  ▾"}));
  // 09:05 in Kyiv summer time.
  EXPECT_TRUE(testing::saysInEachLanguage(
      [](int lang) { return footerStatus(utc(2025, 7, 1, 6, 5, 59), 30, lang); },
      {"Ritmo UA · 09:05 · авто 30 мин  ▾", "Ritmo UA · 09:05 · авто 30 хв  ▾",
       "Ritmo UA · 09:05 · auto 30 min  ▾"}));
}

// The panel is painted again at the next minute, or sooner at a slot's
// edge: an outage starting at 12:00:30 must not wait until 12:01.
TEST(headlineTest, NextChangeIsTheNextMinuteOrAnEarlierSlotEdge) {
  // The first slot ends where the second begins, so 14:00 is one edge shared by both, and both
  // have an edge away from a whole minute.
  const std::vector<slot> slots = {definite(kyiv(2025, 3, 1, 12, 0, 30), kyiv(2025, 3, 1, 14)),
                                   possible(kyiv(2025, 3, 1, 14), kyiv(2025, 3, 1, 14, 0, 45))};
  struct nextCase {
    instant painted, expected;
  };
  // The result lies strictly after the painted moment: painted at 12:00:30, on the edge itself,
  // the next change is 12:01. Returning the same moment would make the panel repaint without
  // pause. At 12:00:05 the edge at 12:00:30 comes before the minute and wins.
  const nextCase cases[] = {
      {kyiv(2025, 3, 1, 11, 58, 10), kyiv(2025, 3, 1, 11, 59)},
      {kyiv(2025, 3, 1, 12, 0, 5), kyiv(2025, 3, 1, 12, 0, 30)},
      {kyiv(2025, 3, 1, 12, 0, 30), kyiv(2025, 3, 1, 12, 1)},
      {kyiv(2025, 3, 1, 13, 59, 59), kyiv(2025, 3, 1, 14)},
      {kyiv(2025, 3, 1, 14), kyiv(2025, 3, 1, 14, 0, 45)},
  };
  for (const nextCase& c : cases) {
    EXPECT_EQ(text(nextChange(c.painted, slots)), text(c.expected)) << text(c.painted);
  }
  // With no slots only the minute counts, so 09:30:01 leads to 09:31.
  EXPECT_EQ(text(nextChange(kyiv(2025, 3, 1, 9, 30, 1), {})), text(kyiv(2025, 3, 1, 9, 31)));
}

}  // namespace
}  // namespace kestro
