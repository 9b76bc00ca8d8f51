/*
 * Turns a stored schedule and an instant into the texts, countdown and pixel positions of the
 * panel and the tray. headline takes the first case that applies: no group, nothing saved,
 * untrusted data, no slots today, a slot going on or still to come today, and last a day whose
 * outages are over. Its countdown and detail both come from wholeMinutes, and iconText shortens
 * that same countdown. Dates and timeline positions follow the Kyiv clock, while durations are
 * elapsed time between instants. The functions share no state, so each answer depends on the
 * arguments and the zone rules alone.
 */
#include "headline.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "kyiv_zone.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// A schedule older than this is shown as unverified.
constexpr auto kTrustedFor = 70min;

// Wall-clock time since Kyiv midnight, not elapsed time: after a clock change the two differ by an
// hour for the rest of that day.
std::chrono::hh_mm_ss<std::chrono::seconds> kyivTimeOfDay(instant t) {
  const auto local = kyivClock(t);
  return std::chrono::hh_mm_ss<std::chrono::seconds>{local -
                                                     std::chrono::floor<std::chrono::days>(local)};
}

// Takes values from 0 up and keeps the last two digits: 7 gives "07", 123 gives "23". The braces
// list two characters; they are not a count and a character.
std::string twoDigits(std::int64_t value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Whole minutes from `from` to `to`, truncated; 0 when `to` is not later.
// Worked on split seconds: the two instants may lie centuries apart, further
// than a difference in nanoseconds can hold.
int wholeMinutes(instant from, instant to) {
  if (to <= from) return 0;
  const auto a = splitSeconds(from);
  const auto b = splitSeconds(to);
  std::int64_t seconds = (b.whole - a.whole).count();
  // Borrows a second when the fraction of `to` is the smaller one: from 10.8 s to 70.3 s the whole
  // parts differ by 60, but only 59.5 s have passed, so the answer is 0 minutes, not 1.
  if (b.rest < a.rest) --seconds;
  return static_cast<int>(std::min<std::int64_t>(seconds / 60, std::numeric_limits<int>::max()));
}

// Serves the cases without a countdown: that field keeps its default of −1, for which iconText
// writes nothing.
headlineText say(const triple& label, const triple& state, std::string title, const triple& detail,
                 int lang) {
  return {std::string(tr(label, lang)), std::string(tr(state, lang)), std::move(title),
          std::string(tr(detail, lang)), kKindNeutral};
}

constexpr triple kDataLabel{"ДАННЫЕ", "ДАНІ", "SCHEDULE"};
constexpr triple kPossibleLabel{"ВОЗМОЖНОЕ ОТКЛЮЧЕНИЕ", "МОЖЛИВЕ ВІДКЛЮЧЕННЯ", "POSSIBLE OUTAGE"};
constexpr triple kPossibleState{"Возможно", "Можливо", "Possible"};
constexpr triple kScheduledLabel{"ПО ГРАФИКУ", "ЗА ГРАФІКОМ", "ACCORDING TO SCHEDULE"};

}  // namespace

headlineText headline(std::string_view group, const snapshot& snap, bool fetching, bool fetchFailed,
                      int lang, instant now) {
  if (group.empty()) {
    return say(kDataLabel, {"Нет подчерги", "Немає підчерги", "No group"},
               std::string(tr({"Выбери подчергу", "Обери підчергу", "Choose a group"}, lang)),
               {"Нажми «ГПВ» справа вверху", "Натисни «ГПВ» праворуч угорі",
                "Click Group at the top right"},
               lang);
  }
  // Comes before the age check, so that a missing schedule is not reported as an old one.
  if (isZero(snap.Saved)) {
    if (fetching) {
      return say(kDataLabel, {"Подключение", "Підключення", "Connecting"},
                 std::string(tr({"Календарь", "Календар", "Calendar"}, lang)),
                 {"Загружаем опубликованный график", "Завантажуємо опублікований графік",
                  "Loading the published schedule"},
                 lang);
    }
    return say(kDataLabel, {"Нет данных", "Немає даних", "No data"},
               std::string(tr({"Нет графика", "Немає графіка", "No schedule"}, lang)),
               {"Нажми ↻ или открой сайт поставщика", "Натисни ↻ або відкрий сайт постачальника",
                "Click ↻ or open the source"},
               lang);
  }
  if (!scheduleTrusted(snap.Saved, fetchFailed, now)) {
    return say({"СОХРАНЁННЫЕ ДАННЫЕ", "ЗБЕРЕЖЕНІ ДАНІ", "CACHED DATA"},
               {"Не проверено", "Не перевірено", "Not verified"},
               std::string(tr({"Старый график", "Старий графік", "Stale schedule"}, lang)),
               {"Нажми ↻, чтобы проверить обновления", "Натисни ↻, щоб перевірити оновлення",
                "Click ↻ to check for updates"},
               lang);
  }
  // A day without slots is no promise of power. It must not reach the code after the loop, which
  // says that today's outages are over.
  if (slotsFor(now, snap.Slots).empty()) {
    return say(kDataLabel, {"Нет интервалов", "Немає інтервалів", "No intervals"},
               std::string(tr({"Нет графика", "Немає графіка", "No schedule"}, lang)),
               {"Наличие света не подтверждено", "Наявність світла не підтверджена",
                "Power availability is not confirmed"},
               lang);
  }

  // The stored order is ascending start, so the first slot that is going on
  // or still to come today is the one that matters; a possible outage going
  // on now is named before a definite one that starts later.
  const auto today = kyivDate(now);
  for (const slot& s : snap.Slots) {
    // The end is exclusive: at 12:00 sharp a slot from 08:00 to 12:00 is over. At 10:15 it gives
    // "Until 12:00", a countdown of 105 and "Ends in 1 h 45 min".
    if (s.Start <= now && now < s.End) {
      headlineText out;
      out.title = std::string(tr({"До ", "До ", "Until "}, lang)) + kyivClockText(s.End);
      out.countdown = wholeMinutes(now, s.End);
      out.detail = std::string(tr({"До конца: ", "До кінця: ", "Ends in "}, lang)) +
                   minutesLabel(wholeMinutes(now, s.End), lang);
      if (s.Possible) {
        out.label = tr(kPossibleLabel, lang);
        out.state = tr(kPossibleState, lang);
        out.kind = kKindPossible;
      } else {
        out.label = tr(kScheduledLabel, lang);
        out.state = tr({"Отключение", "Відключення", "Outage"}, lang);
        out.kind = kKindOutage;
      }
      return out;
    }
    // The date test keeps tomorrow out: at 23:30 a slot starting at 00:00 is not announced as the
    // next one.
    if (s.Start > now && kyivDate(s.Start) == today) {
      headlineText out;
      out.title = times(s);
      out.countdown = wholeMinutes(now, s.Start);
      out.detail = std::string(tr({"До начала: ", "До початку: ", "Starts in "}, lang)) +
                   minutesLabel(wholeMinutes(now, s.Start), lang);
      if (s.Possible) {
        out.label = tr(kPossibleLabel, lang);
        out.state = tr(kPossibleState, lang);
        out.kind = kKindPossible;
      } else {
        out.label = tr({"СЛЕДУЮЩЕЕ ОТКЛЮЧЕНИЕ", "НАСТУПНЕ ВІДКЛЮЧЕННЯ", "NEXT OUTAGE"}, lang);
        out.state = tr({"Следующее", "Наступне", "Next"}, lang);
        out.kind = kKindPowerOn;
      }
      return out;
    }
  }

  // Reached only when slotsFor found slots for today and all of them have ended.
  headlineText out =
      say(kScheduledLabel, {"На сегодня всё", "На сьогодні все", "Done for today"},
          std::string(tr({"Больше нет", "Більше немає", "No more today"}, lang)),
          {"Проверь вкладку «Завтра»", "Перевір вкладку «Завтра»", "Check the Tomorrow tab"}, lang);
  out.kind = kKindPowerOn;
  return out;
}

instant nextChange(instant t, const std::vector<slot>& slots) {
  instant next = std::chrono::floor<std::chrono::minutes>(t) + std::chrono::minutes{1};
  for (const slot& each : slots) {
    for (const instant edge : {each.Start, each.End}) {
      // Only edges strictly after `t` count, so the result is later than `t` and a caller that
      // repaints at it moves forward. At 10:15:30 the answer is 10:16:00, or 10:15:45 when a slot
      // ends then.
      if (edge > t && edge < next) next = edge;
    }
  }
  return next;
}

std::string iconText(const headlineText& h, int lang) {
  const int m = h.countdown;
  // No countdown and ten hours or more both give an empty text. Below that, hours are cut and not
  // rounded: 119 minutes read "1h" and 599 read "9h".
  if (m < 0 || m >= 600) return {};
  if (m < 60) return std::to_string(m);
  return std::to_string(m / 60) + std::string(tr({"ч", "г", "h"}, lang));
}

// Any tab other than 1 gives today.
instant shownDay(instant now, int tab) {
  // The next calendar date's own midnight: on the days the clocks change it
  // lies 23 or 25 hours after today's, not 24.
  const auto date = kyivDate(now) + std::chrono::days{tab == 1 ? 1 : 0};
  return kyivZone().fromLocal(localTime{date});
}

int timelineX(instant t, instant shown) {
  // `shown` must be the exact midnight that shownDay gives, since it is compared for equality. The
  // midnight ending a slot cut by slotsFor belongs to the next day and so lands on the right edge.
  if (day(t) != shown) return kTimelineWidth;
  const auto clock = kyivTimeOfDay(t);
  const auto minute = static_cast<int>(
      std::chrono::duration_cast<std::chrono::minutes>(clock.to_duration()).count());
  // Multiplied before dividing, or the integer division would give 0 for the whole day: 18:00 is
  // minute 1080, and 404 * 1080 / 1440 = 303.
  return kTimelineWidth * minute / 1440;
}

std::string tabLabel(int tab, instant now, int lang) {
  if (tab != 0 && tab != 1)
    return std::string(tr({"Другие отключения", "Інші відключення", "Other outages"}, lang));
  // The days are added before the date is split, so month and year ends carry over: the day after
  // 31.12 is 01.01.
  const std::chrono::year_month_day date{kyivDate(now) + std::chrono::days{tab}};
  const std::string_view name = tab == 0 ? tr({"Сегодня ", "Сьогодні ", "Today "}, lang)
                                         : tr({"Завтра ", "Завтра ", "Tomorrow "}, lang);
  return std::string(name) + twoDigits(static_cast<unsigned>(date.day())) + "." +
         twoDigits(static_cast<unsigned>(date.month()));
}

std::string groupButtonLabel(std::string_view group, int lang) {
  return std::string(tr({"ГПВ ", "ГПВ ", "Group "}, lang)) +
         std::string(group.empty() ? std::string_view("?") : group);
}

std::string intervalLabel(const slot& s) {
  return (s.Possible ? "?  " : "") + times(s);
}

// Elapsed time, which can differ from what the clock times suggest: 02:00 to 05:00 lasts 2 hours
// on the night the clocks go forward.
std::string intervalDuration(const slot& s, int lang) {
  return minutesLabel(wholeMinutes(s.Start, s.End), lang);
}

// The English text has no opening word, hence the empty third entry.
std::string moreIntervalsLine(int more, int lang) {
  return std::string(tr({"Ещё ", "Ще ", ""}, lang)) + std::to_string(more) +
         std::string(
             tr({" · см. «График ↗»", " · див. «Графік ↗»", " more · see Schedule ↗"}, lang));
}

// Exactly 70 minutes still passes: a schedule saved at 10:00 is trusted up to and including 11:10.
// A failed download ends the trust at once, however fresh the data.
bool scheduleTrusted(instant saved, bool fetchFailed, instant now) {
  // Compared as Saved < now − 70 min so that no difference of two far-apart
  // instants is ever formed.
  return !fetchFailed && !(saved < addClamped(now, -std::chrono::nanoseconds{kTrustedFor}));
}

std::string footerStatus(instant saved, int refreshMinutes, int lang) {
  const std::string source =
      isZero(saved)
          ? std::string(tr(
                {"Ritmo UA · время Киева", "Ritmo UA · час Києва", "Ritmo UA · Kyiv time"}, lang))
          : "Ritmo UA · " + kyivClockText(saved);
  // 0 stands for manual refresh, as in nextPoll and frequencyLabel.
  const std::string mode = refreshMinutes != 0
                               ? std::string(tr({"авто ", "авто ", "auto "}, lang)) +
                                     std::to_string(refreshMinutes) +
                                     std::string(tr({" мин", " хв", " min"}, lang))
                               : std::string(tr({"вручную", "вручну", "manual"}, lang));
  return source + " · " + mode + "  ▾";
}

}  // namespace kestro
