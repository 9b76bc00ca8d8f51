#include "cadence.hpp"

#include <algorithm>
#include <limits>

#include "settings.hpp"
#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kDefaultRetry = 120s;
constexpr std::chrono::milliseconds kMaxPollDelay = 1h;

// A left-to-right reader of the fixed HTTP date layouts.
class dateReader {
 public:
  explicit dateReader(std::string_view text) : text_(text) {}

  bool literal(std::string_view expected) {
    if (!text_.starts_with(expected)) return false;
    text_.remove_prefix(expected.size());
    return true;
  }

  // Exactly `width` digits.
  bool number(std::size_t width, int& out) {
    if (text_.size() < width) return false;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const char c = text_[i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(width);
    out = value;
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
  if (!(r.literal(" ") ? r.number(1, f.day) : r.number(2, f.day))) return std::nullopt;
  if (r.literal(" ") && r.clock(f.hour, f.minute, f.second) && r.literal(" ") &&
      r.number(4, f.year) && r.done()) {
    return f;
  }
  return std::nullopt;
}

std::optional<std::chrono::sys_seconds> toSeconds(const dateFields& f) {
  const std::chrono::year_month_day date{std::chrono::year{f.year},
                                         std::chrono::month{static_cast<unsigned>(f.month + 1)},
                                         std::chrono::day{static_cast<unsigned>(f.day)}};
  if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{f.hour} + std::chrono::minutes{f.minute} +
         std::chrono::seconds{f.second};
}

instant saturate(std::chrono::sys_seconds t) {
  const auto latest = std::chrono::floor<std::chrono::seconds>(instant::max());
  if (t >= latest) return instant::max();
  return t;
}

}  // namespace

std::vector<int> cleanAlertLeads(const std::vector<int>& leads) {
  constexpr std::size_t kMaxLeads = 12;
  std::vector<int> taken;
  for (int lead : leads) {
    if (taken.size() == kMaxLeads) break;
    if (lead < 1 || lead > 180 || std::ranges::find(taken, lead) != taken.end()) continue;
    taken.push_back(lead);
  }
  std::ranges::sort(taken);
  return taken;
}

instant retryAt(std::string_view value, instant now) {
  const auto text = trimAsciiSpace(value);
  std::optional<instant> at;
  if (!text.empty() && text.size() <= 10 &&
      std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t seconds = 0;
    for (char c : text) seconds = seconds * 10 + (c - '0');
    if (seconds <= std::numeric_limits<std::int32_t>::max())
      at = now + std::chrono::seconds{seconds};
  } else {
    const int currentYear = static_cast<int>(
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)}.year());
    auto fields = readImfFixdate(text);
    if (!fields) fields = readRfc850(text, currentYear);
    if (!fields) fields = readAsctime(text);
    if (fields) {
      if (auto seconds = toSeconds(*fields)) at = saturate(*seconds);
    }
  }
  if (!at || *at <= now) return now + kDefaultRetry;
  return *at;
}

instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown) {
  if (refreshMinutes <= 0 || !groupKnown) return {};
  const instant base =
      isZero(lastFetchStart) ? now : lastFetchStart + std::chrono::minutes{refreshMinutes};
  return throttledUntil > base ? throttledUntil : base;
}

std::string shortMinutes() {
  return std::string(tr({" мин", " хв", " min"}));
}

std::string frequencyLabel(int minutes) {
  if (minutes == 0) return std::string(tr({"Только вручную", "Лише вручну", "Manual only"}));
  if (minutes == 1) return std::string(tr({"Каждую минуту", "Щохвилини", "Every minute"}));
  return std::string(tr({"Каждые ", "Кожні ", "Every "})) + std::to_string(minutes) +
         shortMinutes();
}

boundedQueue<result>& scheduleResults() {
  static boundedQueue<result> queue(32);
  return queue;
}

std::optional<std::chrono::milliseconds> pollDelay(const scheduleState& state, instant now,
                                                   int refreshMinutes, bool groupKnown) {
  if (state.fetching) return std::nullopt;
  const instant next =
      nextPoll(now, state.lastFetchStart, state.throttledUntil, refreshMinutes, groupKnown);
  if (isZero(next)) return std::nullopt;
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
  return std::clamp(delay, std::chrono::milliseconds{1}, kMaxPollDelay);
}

onPollAction onPoll(const scheduleState& state, instant now, int refreshMinutes, bool groupKnown) {
  const instant next =
      nextPoll(now, state.lastFetchStart, state.throttledUntil, refreshMinutes, groupKnown);
  if (isZero(next) || state.fetching) return onPollAction::none;
  return now < next ? onPollAction::rearm : onPollAction::refresh;
}

std::optional<fetchJob> beginRefresh(scheduleState& state, instant now, std::string_view region,
                                     std::string_view group) {
  if (group.empty() || state.fetching || now < state.throttledUntil) return std::nullopt;
  state.fetching = true;
  ++state.fetchTicket;
  state.lastFetchStart = now;
  state.fetchCancel.emplace();
  return fetchJob{*state.fetchCancel, std::string(region), std::string(group), state.fetchTicket};
}

void runFetchJob(httpClient& client, const fetchJob& job, boundedQueue<result>& results) {
  auto fetched = fetch(client, job.cancel, job.region, job.group);
  result r{job.ticket, {}, std::nullopt};
  if (fetched) {
    r.snap = std::move(*fetched);
  } else {
    r.err = std::move(fetched.error());
  }
  results.push(std::move(r));
}

void cancelFetch(scheduleState& state) {
  if (!state.fetchCancel) return;
  state.fetchCancel->cancel();
  state.fetchCancel.reset();
}

bool acceptResult(scheduleState& state, result r) {
  if (r.ticket != state.fetchTicket) return false;
  cancelFetch(state);
  state.fetching = false;
  state.fetchFailed = r.err.has_value();
  if (!r.err) {
    state.currentSnapshot = std::move(r.snap);
    state.throttledUntil = {};
  } else if (r.err->kind == errorKind::throttled) {
    state.throttledUntil = r.err->until;
  }
  return true;
}

void changeLocation(scheduleState& state, snapshot restored) {
  ++state.fetchTicket;
  cancelFetch(state);
  state.lastFetchStart = restored.Saved;
  state.currentSnapshot = std::move(restored);
  state.fetchFailed = false;
  state.fetching = false;
}

}  // namespace kestro
