/*
 * Turns moments into RFC 3339 text and back, reads HTTP dates and works out when to retry. Moments
 * are nanosecond counts held between kEarliest and kLatest, so a conversion from seconds can
 * overflow: some functions refuse what does not fit, others pin it to the nearer end. The HTTP
 * layouts share one reader that consumes the text and fills plain fields, which a single later
 * step checks against the calendar. Retry values take that same path unless they are a bare number
 * of seconds.
 */
#include "time.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>

#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono;

constexpr seconds kDefaultRetry{120};

// A left-to-right reader of fixed date layouts.
class dateReader {
 public:
  // Keeps only a view of the text still unread, so the text must outlive the reader. A failed
  // literal, number, name or zone leaves that view as it was; clock may fail half-way, after which
  // the reader is of no more use.
  explicit dateReader(std::string_view text) : text_(text) {}

  bool literal(std::string_view expected) {
    if (!text_.starts_with(expected)) return false;
    text_.remove_prefix(expected.size());
    return true;
  }

  // Exactly `width` digits.
  bool number(std::size_t width, int& out) {
    if (text_.size() < width) return false;
    // Signs are off by default, so "+6" and " 6" fail as two-digit numbers.
    const auto value = readDecimal<int>(text_.substr(0, width));
    if (!value) return false;
    text_.remove_prefix(width);
    out = *value;
    return true;
  }

  // One of `names`, letter case ignored; its index.
  template <std::size_t N>
  bool name(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t i = 0; i < N; ++i) {
      const auto candidate = names[i];
      if (text_.size() < candidate.size()) continue;
      if (equalsIgnoringAsciiCase(text_.substr(0, candidate.size()), candidate)) {
        text_.remove_prefix(candidate.size());
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

  bool clock(int& h, int& m, int& s) {
    return number(2, h) && literal(":") && number(2, m) && literal(":") && number(2, s);
  }

  // A zone abbreviation such as GMT; all of them are read as UTC.
  bool zone() {
    std::size_t n = 0;
    while (n < text_.size() && text_[n] >= 'A' && text_[n] <= 'Z') ++n;
    // All capitals are counted before the check, so a run of six fails instead of matching on its
    // first three.
    if (n < 3 || n > 5) return false;
    text_.remove_prefix(n);
    return true;
  }

  bool done() const { return text_.empty(); }

 private:
  std::string_view text_;
};

constexpr std::array<std::string_view, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu",
                                                        "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct dateFields {
  // `month` is the index in kMonths, 0 for January, until toSeconds adds one. The other fields are
  // as written, with ranges still unchecked.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<dateFields> readImfFixdate(std::string_view text) {
  dateReader r(text);
  dateFields f;
  int ignored = 0;
  if (r.name(kShortDays, ignored) && r.literal(", ") && r.number(2, f.day) && r.literal(" ") &&
      r.name(kMonths, f.month) && r.literal(" ") && r.number(4, f.year) && r.literal(" ") &&
      r.clock(f.hour, f.minute, f.second) && r.literal(" GMT") && r.done()) {
    return f;
  }
  return std::nullopt;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<dateFields> readRfc850(std::string_view text, int currentYear) {
  dateReader r(text);
  dateFields f;
  int ignored = 0;
  if (r.name(kLongDays, ignored) && r.literal(", ") && r.number(2, f.day) && r.literal("-") &&
      r.name(kMonths, f.month) && r.literal("-") && r.number(2, f.year) && r.literal(" ") &&
      r.clock(f.hour, f.minute, f.second) && r.literal(" ") && r.zone() && r.done()) {
    // A two-digit year more than 50 years ahead means the century before.
    f.year += currentYear / 100 * 100;
    // With 2024 as the current year, "94" becomes 2094, which is past 2074, and so 1994; "30"
    // stays 2030.
    if (f.year > currentYear + 50) f.year -= 100;
    return f;
  }
  return std::nullopt;
}

// "Sun Nov  6 08:49:37 1994"
std::optional<dateFields> readAsctime(std::string_view text) {
  dateReader r(text);
  dateFields f;
  int ignored = 0;
  if (!r.name(kShortDays, ignored) || !r.literal(" ") || !r.name(kMonths, f.month) ||
      !r.literal(" ")) {
    return std::nullopt;
  }
  // This layout pads a one-digit day with a space: a second space after the month means one digit
  // ("Nov  6"), none means two ("Nov 16").
  if (!(r.literal(" ") ? r.number(1, f.day) : r.number(2, f.day))) return std::nullopt;
  if (r.literal(" ") && r.clock(f.hour, f.minute, f.second) && r.literal(" ") &&
      r.number(4, f.year) && r.done()) {
    return f;
  }
  return std::nullopt;
}

std::optional<sys_seconds> toSeconds(const dateFields& f) {
  const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month + 1)},
                            day{static_cast<unsigned>(f.day)}};
  // The first check of the numbers as a date: ok() turns down day 0 and 30 February, and a leap
  // second written as 60 is refused too.
  if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  return sys_days{date} + hours{f.hour} + minutes{f.minute} + seconds{f.second};
}

constexpr std::int64_t kBillion = 1'000'000'000;

// The whole seconds of the first and last instants.
constexpr std::int64_t kFirstSecond = kEarliest.time_since_epoch().count() / kBillion;
// Integer division cuts toward zero, so a negative count gives the whole second just after it and
// a positive one the second just before; both then lie inside the range.
constexpr std::int64_t kLastSecond = kLatest.time_since_epoch().count() / kBillion;

}  // namespace

splitTime splitSeconds(instant t) {
  const std::int64_t count = t.time_since_epoch().count();
  std::int64_t whole = count / kBillion;
  std::int64_t rest = count % kBillion;
  // The remainder takes the sign of the count: -1 ns gives 0 and -1 at first, then -1 s and
  // 999999999 ns, so the rest is never negative.
  if (rest < 0) {
    whole -= 1;
    rest += kBillion;
  }
  return {sys_seconds{seconds{whole}}, nanoseconds{rest}};
}

instant addClamped(instant t, nanoseconds d) {
  std::int64_t sum = 0;
  // A sum can only overflow in the direction of `d`, so its sign tells which end to return.
  if (__builtin_add_overflow(t.time_since_epoch().count(), d.count(), &sum)) {
    return d.count() < 0 ? kEarliest : kLatest;
  }
  const instant result{nanoseconds{sum}};
  return result < kEarliest ? kEarliest : result;
}

// kEarliest lies a fraction past a whole second, so the first whole second
// inside the range is the one after it; kLatest's is inside.
std::optional<instant> toInstant(sys_seconds t) {
  const auto count = t.time_since_epoch().count();
  // Compared as seconds, because the conversion below multiplies by 10^9 and could overflow first.
  if (count < kFirstSecond || count > kLastSecond) return std::nullopt;
  return instant{t};
}

instant clampToInstant(sys_seconds t) {
  const auto count = t.time_since_epoch().count();
  if (count < kFirstSecond) return kEarliest;
  if (count > kLastSecond) return kLatest;
  return instant{t};
}

instant clockNow() {
  return time_point_cast<nanoseconds>(system_clock::now());
}

seconds machineOffset(instant t) {
  // Rounded down by splitSeconds, so a moment with a fraction before 1970 falls in the right
  // second.
  const auto tt = static_cast<std::time_t>(splitSeconds(t).whole.time_since_epoch().count());
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &tt) != 0) return seconds{0};
#else
  if (localtime_r(&tt, &tm) == nullptr) return seconds{0};
#endif
  const sys_days date = year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                        day{static_cast<unsigned>(tm.tm_mday)};
  const auto local =
      date.time_since_epoch() + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
  // The local clock reading is taken as if it were UTC and the true UTC count subtracted: 14:00
  // local at 12:00 UTC gives 7200 seconds.
  return duration_cast<seconds>(local) - seconds{tt};
}

std::string formatRfc3339(instant t, seconds offset, bool useZ, bool fraction) {
  // Cut to whole minutes, since the text has no room for seconds in an offset; the printed clock
  // must shift by just what is printed. An offset of 9015 s becomes 9000 s, "+02:30".
  const seconds shift = useZ ? seconds{0} : duration_cast<minutes>(offset);
  const auto [whole, rest] = splitSeconds(t);
  const auto local = whole + shift;
  // Rounding down, not toward zero, keeps the time of day between 0 and 24 hours before 1970 as
  // well.
  const auto date = floor<days>(local);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> clock{local - date};

  char text[64];
  const int n = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()));
  std::string out(text, static_cast<std::size_t>(n));
  if (fraction && rest.count() != 0) {
    std::snprintf(text, sizeof text, ".%09lld", static_cast<long long>(rest.count()));
    std::string digits(text);
    // 500000000 ns goes from ".500000000" to ".5". The rest is not zero here, so a digit always
    // stays after the point.
    digits.erase(digits.find_last_not_of('0') + 1);
    out += digits;
  }
  if (useZ) return out + "Z";
  const auto total = shift.count();
  // The sign is printed apart, as division would lose it below an hour: -1800 s has 0 hours and
  // must still give "-00:30".
  const auto size = total < 0 ? -total : total;
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", total < 0 ? '-' : '+',
                static_cast<long long>(size / 3600), static_cast<long long>(size % 3600 / 60));
  return out + text;
}

std::optional<parsedTime> parseRfc3339(std::string_view text) {
  std::size_t pos = 0;
  const auto digits = [&](std::size_t count, int* value) {
    if (text.size() - pos < count) return false;
    const auto number = readDecimal<int>(text.substr(pos, count));
    if (!number) return false;
    *value = *number;
    pos += count;
    return true;
  };
  const auto eat = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };

  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!digits(4, &y) || !eat('-') || !digits(2, &mo) || !eat('-') || !digits(2, &d) || !eat('T') ||
      !digits(2, &h) || !eat(':') || !digits(2, &mi) || !eat(':') || !digits(2, &s)) {
    return std::nullopt;
  }
  std::int64_t nanos = 0;
  if (eat('.')) {
    const std::size_t start = pos;
    while (pos < text.size() && pos - start < 10 && isAsciiDigit(text[pos])) ++pos;
    std::size_t count = pos - start;
    if (count == 0 || count > 9) return std::nullopt;
    nanos = readDecimal<std::int64_t>(text.substr(start, count)).value_or(0);
    // Scales to nanoseconds: ".25" is read as 25 with two digits, and seven more factors of ten
    // make 250000000.
    for (; count < 9; ++count) nanos *= 10;
  }
  parsedTime result{};
  if (eat('Z')) {
    result.utc = true;
  } else {
    // Looked at before eat consumes the sign.
    const bool negative = pos < text.size() && text[pos] == '-';
    int oh = 0, om = 0;
    if ((!eat('+') && !eat('-')) || !digits(2, &oh) || !eat(':') || !digits(2, &om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    result.offset = seconds{(negative ? -1 : 1) * (oh * 3600 + om * 60)};
  }
  if (pos != text.size()) return std::nullopt;

  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                           day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  const sys_seconds whole = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - result.offset;
  // For the first second of the range secs * 10^9 alone lies outside it while
  // the sum with the nanoseconds does not, so negative seconds are taken from
  // the next whole second down.
  const std::int64_t secs = whole.time_since_epoch().count();
  std::int64_t total = 0;
  // One second before 1970 plus 500000000 ns has secs = -1: 0 from the product, then 500000000 -
  // 1000000000 gives -500000000.
  const bool fits = secs < 0 ? !__builtin_mul_overflow(secs + 1, kBillion, &total) &&
                                   !__builtin_add_overflow(total, nanos - kBillion, &total)
                             : !__builtin_mul_overflow(secs, kBillion, &total) &&
                                   !__builtin_add_overflow(total, nanos, &total);
  const instant exact{nanoseconds{total}};
  if (!fits || exact < kEarliest) return std::nullopt;
  result.at = exact;
  return result;
}

std::optional<sys_seconds> readHttpDate(std::string_view text, instant now) {
  const int currentYear = static_cast<int>(year_month_day{floor<days>(now)}.year());
  // Each layout starts over from the full text with its own reader, so a failed try leaves nothing
  // behind. The result may lie outside the range of `instant`, which is why retryAt clamps it.
  auto fields = readImfFixdate(text);
  if (!fields) fields = readRfc850(text, currentYear);
  if (!fields) fields = readAsctime(text);
  if (!fields) return std::nullopt;
  return toSeconds(*fields);
}

instant retryAt(std::string_view value, instant now) {
  const auto text = trimAsciiSpace(value);
  std::optional<instant> at;
  if (!text.empty() && std::ranges::all_of(text, isAsciiDigit)) {
    // Any number of leading zeros; the value itself must fit 31 bits.
    const auto delta = readDecimal<std::int64_t>(text);
    // Within this limit the delay in nanoseconds stays near 2.1 * 10^18 and fits 64 bits. A larger
    // number is not tried as a date but gets the default.
    if (delta && *delta <= std::numeric_limits<std::int32_t>::max()) {
      at = addClamped(now, seconds{*delta});
    }
  } else if (const auto date = readHttpDate(text, now)) {
    // Dates before the range count as past, those after it as the latest moment.
    at = clampToInstant(*date);
  }
  // An unreadable value, a date already past and a delay of "0" all end here, so the answer is
  // then 120 seconds from now.
  if (!at || *at <= now) return addClamped(now, kDefaultRetry);
  return *at;
}

}  // namespace kestro
