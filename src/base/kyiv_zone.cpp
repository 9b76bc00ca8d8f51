/*
 * Turns zone data into a table of moments at which the UTC offset changes, and converts between
 * UTC and wall-clock time from it. fromTzif reads binary data through byteReader, then passes the
 * POSIX rule in its footer to extendWithRule for the later years; fromPosixRule builds the table
 * from a rule alone. lookup searches the table, so transitions must stay in ascending order.
 * kyivZone builds its zone once, and the kyiv clock functions work from what toLocal gives for it.
 */
#include "kyiv_zone.hpp"

#include <algorithm>
#include <limits>

#include "text.hpp"

namespace kestro {

extern const std::uint8_t kKyivTzif[];
extern const std::size_t kKyivTzifSize;

namespace {

using namespace std::chrono;

constexpr int kLastExpandedYear = 2100;
// Used only if the compiled-in TZif data could not be read.
constexpr std::string_view kKyivRule = "EET-2EEST,M3.5.0/3,M10.5.0/4";

// skip and big check no bounds themselves: a successful has must cover the bytes first, or pos_
// could pass the end and the unsigned subtraction in has would wrap.
class byteReader {
 public:
  explicit byteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
  void skip(std::size_t n) { pos_ += n; }
  std::size_t pos() const { return pos_; }
  std::uint64_t big(std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | bytes_[pos_ + i];
    pos_ += n;
    return v;
  }
  std::span<const std::uint8_t> rest() const { return bytes_.subspan(pos_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

struct tzifCounts {
  std::uint64_t isut, isstd, leap, time, type, chars;
  // Size of the block after a header. With 2 transitions, 2 types, 8 chars, 8-byte times and
  // nothing else it is 16 + 2 + 12 + 8 = 38. Counts are read from 4 bytes, so the 64-bit sum
  // cannot overflow.
  std::uint64_t dataSize(std::uint64_t timeSize) const {
    return time * timeSize + time + type * 6 + chars + leap * (timeSize + 4) + isstd + isut;
  }
};

bool readHeader(byteReader& in, tzifCounts* counts, char* version) {
  if (!in.has(44)) return false;
  auto magic = in.rest().first(4);
  if (!std::equal(magic.begin(), magic.end(), "TZif")) return false;
  *version = static_cast<char>(in.rest()[4]);
  in.skip(20);
  counts->isut = in.big(4);
  counts->isstd = in.big(4);
  counts->leap = in.big(4);
  counts->time = in.big(4);
  counts->type = in.big(4);
  counts->chars = in.big(4);
  return true;
}

// Reading of POSIX TZ rules ("EET-2EEST,M3.5.0/3,M10.5.0/4"): zone names,
// offsets west of Greenwich, and change dates in the Mm.w.d[/time] form.
class ruleReader {
 public:
  explicit ruleReader(std::string_view text) : text_(text) {}
  bool done() const { return pos_ == text_.size(); }
  bool eat(char c) {
    if (done() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool name() {
    if (eat('<')) {
      auto close = text_.find('>', pos_);
      if (close == std::string_view::npos || close == pos_) return false;
      pos_ = close + 1;
      return true;
    }
    std::size_t start = pos_;
    while (!done() && ((text_[pos_] >= 'A' && text_[pos_] <= 'Z') ||
                       (text_[pos_] >= 'a' && text_[pos_] <= 'z'))) {
      ++pos_;
    }
    return pos_ - start >= 3;
  }
  // [+-]h[h][:mm[:ss]] in seconds; hours up to maxHours.
  bool time(int maxHours, std::int64_t* seconds) {
    std::int64_t sign = 1;
    if (eat('-')) {
      sign = -1;
    } else {
      eat('+');
    }
    std::int64_t h = 0, m = 0, s = 0;
    if (!number(3, &h) || h > maxHours) return false;
    if (eat(':')) {
      if (!number(2, &m) || m > 59) return false;
      if (eat(':') && (!number(2, &s) || s > 59)) return false;
    }
    *seconds = sign * (h * 3600 + m * 60 + s);
    return true;
  }
  bool number(std::size_t maxDigits, std::int64_t* value) {
    std::size_t length = 0;
    while (pos_ + length < text_.size() && length < maxDigits &&
           isAsciiDigit(text_[pos_ + length])) {
      ++length;
    }
    const auto number = readDecimal<std::int64_t>(text_.substr(pos_, length));
    if (!number) return false;
    *value = *number;
    pos_ += length;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct changeRule {
  std::int64_t mon = 0, week = 0, wday = 0;
  // Local seconds after midnight; may be negative or past 24 h.
  std::int64_t time = std::int64_t{2} * 3600;
  // Local seconds since the epoch of the change in the given year.
  std::int64_t localAt(int y) const {
    // Week 5 means the last such weekday, since a month may have only four. M3.5.0/3 in 2024 gives
    // Sunday 31 March plus 10800 seconds, 03:00 local.
    auto ym = year{y} / month{static_cast<unsigned>(mon)};
    weekday wd{static_cast<unsigned>(wday)};
    sys_days date =
        week == 5 ? sys_days{ym / wd[last]} : sys_days{ym / wd[static_cast<unsigned>(week)]};
    return duration_cast<seconds>(date.time_since_epoch()).count() + time;
  }
};

bool readChange(ruleReader& in, changeRule* rule) {
  // Only the month-week-day form; Julian-day forms stop the expansion.
  if (!in.eat('M') || !in.number(2, &rule->mon) || rule->mon < 1 || rule->mon > 12 ||
      !in.eat('.') || !in.number(1, &rule->week) || rule->week < 1 || rule->week > 5 ||
      !in.eat('.') || !in.number(1, &rule->wday) || rule->wday > 6) {
    return false;
  }
  return !in.eat('/') || in.time(167, &rule->time);
}

struct posixRule {
  std::int32_t stdOffset = 0;
  bool hasDst = false;
  std::int32_t dstOffset = 0;
  changeRule start, end;
};

// POSIX offsets count west as positive, so they are negated: "EET-2" gives west = -7200 and
// stdOffset = 7200. A rule with a daylight name must also carry both change dates, and text left
// over after them fails the read.
std::optional<posixRule> readRule(std::string_view text) {
  ruleReader in(text);
  posixRule rule;
  std::int64_t west = 0;
  if (!in.name() || !in.time(24, &west)) return std::nullopt;
  rule.stdOffset = static_cast<std::int32_t>(-west);
  if (in.done()) return rule;
  if (!in.name()) return std::nullopt;
  rule.hasDst = true;
  // One hour ahead of standard time unless the rule states its own daylight offset.
  rule.dstOffset = rule.stdOffset + 3600;
  if (!in.done() && !in.eat(',')) {
    if (!in.time(24, &west)) return std::nullopt;
    rule.dstOffset = static_cast<std::int32_t>(-west);
    if (!in.eat(',')) return std::nullopt;
  }
  if (!readChange(in, &rule.start) || !in.eat(',') || !readChange(in, &rule.end) || !in.done()) {
    return std::nullopt;
  }
  return rule;
}

// Rounding down matters before 1970: truncation toward zero would put the last second of 1969 into
// 1970.
int utcYear(std::int64_t utc) {
  return static_cast<int>(year_month_day{floor<days>(sys_seconds{seconds{utc}})}.year());
}

}  // namespace

bool timeZone::extendWithRule(std::string_view text, int fromYear) {
  auto rule = readRule(text);
  if (!rule) return false;
  if (!rule->hasDst) return true;
  for (int y = fromYear; y <= kLastExpandedYear; ++y) {
    // A change is written in the wall time in force just before it, so the start uses the standard
    // offset and the end the daylight one. Kyiv's rule gives 01:00 UTC for both: 03:00 minus 2 h
    // and 04:00 minus 3 h.
    transition changes[] = {{rule->start.localAt(y) - rule->stdOffset, rule->dstOffset},
                            {rule->end.localAt(y) - rule->dstOffset, rule->stdOffset}};
    // Where daylight time spans the new year, its end comes first in the calendar year; swapping
    // keeps the table ascending.
    if (changes[1].at < changes[0].at) std::swap(changes[0], changes[1]);
    for (const auto& change : changes) {
      // Skips changes the table already reaches, as the first year may be partly listed, and
      // changes that would leave the offset as it is.
      if (!transitions_.empty() &&
          (change.at <= transitions_.back().at || change.offset == transitions_.back().offset)) {
        continue;
      }
      transitions_.push_back(change);
    }
  }
  return true;
}

std::expected<timeZone, error> timeZone::fromTzif(std::span<const std::uint8_t> bytes) {
  byteReader in(bytes);
  tzifCounts counts{};
  char version = 0;
  if (!readHeader(in, &counts, &version) || version < '2') return fail("bad zone data");
  if (!in.has(counts.dataSize(4))) return fail("bad zone data");
  // The first block holds 4-byte times; it is passed over for the second, whose header replaces
  // the counts and whose times take 8 bytes.
  in.skip(counts.dataSize(4));
  if (!readHeader(in, &counts, &version) || counts.type == 0 || !in.has(counts.dataSize(8))) {
    return fail("bad zone data");
  }

  timeZone zone;
  // The whole second block was checked with has before these allocations, so the counts are
  // bounded by the input's size and the reads up to the footer stay inside it.
  std::vector<std::int64_t> times(counts.time);
  for (auto& t : times) t = static_cast<std::int64_t>(in.big(8));
  std::vector<std::uint8_t> typeIndexes(counts.time);
  for (auto& i : typeIndexes) i = static_cast<std::uint8_t>(in.big(1));
  std::vector<std::int32_t> offsets(counts.type);
  for (auto& offset : offsets) {
    // Four bytes in two's complement: 0xFFFFF1F0 becomes -3600, an hour west.
    offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.big(4)));
    in.skip(2);  // isdst, designation index
  }
  in.skip(counts.chars + counts.leap * 12 + counts.isstd + counts.isut);

  // Moments before the first transition take type 0, which is why a zero type count is refused
  // above.
  zone.initialOffset_ = offsets[0];
  // The binary search in lookup needs strictly rising times, so a repeated or earlier one rejects
  // the data, as does an index beyond the offsets.
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (typeIndexes[i] >= offsets.size() || (i > 0 && times[i] <= times[i - 1])) {
      return fail("bad zone data");
    }
    zone.transitions_.push_back({times[i], offsets[typeIndexes[i]]});
  }

  // The footer rule carries the zone past its last listed change. A footer we
  // cannot read leaves the zone at its last offset.
  auto rest = in.rest();
  std::string_view footer(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (footer.size() >= 2 && footer.front() == '\n') {
    footer.remove_prefix(1);
    footer = footer.substr(0, footer.find('\n'));
    // Starting in the last listed year catches a change still due in it; extendWithRule drops
    // those already listed.
    int fromYear = zone.transitions_.empty() ? 1970 : utcYear(zone.transitions_.back().at);
    zone.extendWithRule(footer, fromYear);
  }
  return zone;
}

std::expected<timeZone, error> timeZone::fromPosixRule(std::string_view rule) {
  auto parsed = readRule(rule);
  if (!parsed) return fail("bad zone rule");
  timeZone zone;
  zone.initialOffset_ = parsed->stdOffset;
  zone.extendWithRule(rule, 1970);
  // In the southern hemisphere a year begins in summer time.
  if (!zone.transitions_.empty() && zone.transitions_.front().offset == parsed->stdOffset) {
    zone.initialOffset_ = parsed->dstOffset;
  }
  return zone;
}

// upper_bound finds the first change after utc, so a moment equal to a change already has the new
// offset. start and end may be null; outside the listed changes they get the int64 limits.
std::int32_t timeZone::lookup(std::int64_t utc, std::int64_t* start, std::int64_t* end) const {
  auto next = std::upper_bound(transitions_.begin(), transitions_.end(), utc,
                               [](std::int64_t t, const transition& tr) { return t < tr.at; });
  if (start) {
    *start = next == transitions_.begin() ? std::numeric_limits<std::int64_t>::min()
                                          : std::prev(next)->at;
  }
  if (end) *end = next == transitions_.end() ? std::numeric_limits<std::int64_t>::max() : next->at;
  return next == transitions_.begin() ? initialOffset_ : std::prev(next)->offset;
}

std::chrono::seconds timeZone::offsetAt(instant t) const {
  return seconds{lookup(splitSeconds(t).whole.time_since_epoch().count(), nullptr, nullptr)};
}

localTime timeZone::toLocal(instant t) const {
  std::int64_t local = 0;
  // When the nanosecond sum overflows, the sign of the offset tells which end was passed.
  if (__builtin_add_overflow(t.time_since_epoch().count(), nanoseconds{offsetAt(t)}.count(),
                             &local)) {
    return offsetAt(t) < seconds{0} ? localTime::min() : localTime::max();
  }
  return localTime{nanoseconds{local}};
}

instant timeZone::fromLocal(localTime local) const {
  // Read the wall clock as if it were UTC, take the offset there, and check
  // that the result still lies in the range of that offset; near a change it
  // may not, and the offset in force at the corrected moment decides.
  // The wall clock's count read as an instant's, only to split it safely.
  const auto [whole, rest] = splitSeconds(instant{local.time_since_epoch()});
  const std::int64_t unix = whole.time_since_epoch().count();
  std::int64_t start = 0, end = 0;
  std::int64_t offset = lookup(unix, &start, &end);
  std::int64_t utc = unix - offset;
  // Gap: 03:30 on 31 March 2024 in Kyiv first finds +3 h, so 00:30 UTC, before that range's start
  // at 01:00; the second lookup gives +2 h and the result is 01:30 UTC. Overlap: 03:30 on 27
  // October finds +2 h, so 01:30 UTC, inside the range from 01:00, and the later moment stands.
  if (utc < start || utc >= end) offset = lookup(utc, nullptr, nullptr);
  return addClamped(clampToInstant(sys_seconds{seconds{unix - offset}}), rest);
}

const timeZone& kyivZone() {
  static const timeZone zone = [] {
    // If the rule fails as well, the zone is empty with offset 0, so local time equals UTC and the
    // caller sees no error.
    if (auto parsed = timeZone::fromTzif({kKyivTzif, kKyivTzifSize})) return *std::move(parsed);
    return timeZone::fromPosixRule(kKyivRule).value_or(timeZone{});
  }();
  return zone;
}

std::chrono::local_seconds kyivClock(instant t) {
  const auto local = kyivZone().toLocal(t);
  return std::chrono::local_seconds{
      splitSeconds(instant{local.time_since_epoch()}).whole.time_since_epoch()};
}

std::chrono::local_days kyivDate(instant t) {
  return std::chrono::floor<std::chrono::days>(kyivClock(t));
}

std::string kyivClockText(instant t) {
  const auto local = kyivClock(t);
  const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::minutes>(
      local - std::chrono::floor<std::chrono::days>(local))};
  // The time since local midnight is under 24 hours, so each value fits a char and two digits.
  // Flooring to minutes drops the seconds: 09:59:59 reads "09:59".
  const auto h = static_cast<char>(clock.hours().count());
  const auto m = static_cast<char>(clock.minutes().count());
  return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
          static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
}

}  // namespace kestro
