/*
 * Downloads one group's outage calendar, turns it into a sorted list of slots and keeps the result
 * in a cache file. fetchWith gets the text, parseCalendar unfolds it into logical lines for an
 * eventReader, and mergeSlots joins the slots read; the snapshot made from them is stored as JSON
 * before it is returned. restoreSnapshot goes the other way, from the cache file through
 * decodeInto. Stamps without a Z are Kyiv wall-clock time, and each slot remembers which of its
 * ends were written in UTC, so that the cache keeps the difference. slotsFor, times and
 * minutesLabel prepare slots for display.
 */
#include "schedule.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "build_config.hpp"
#include "json.hpp"
#include "kyiv_zone.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// A physical line, its line end included, must fit into 64 KiB.
constexpr std::size_t kMaxLine = 65536;
// Exactly 48 hours still passes; a longer outage fails the whole calendar.
constexpr std::chrono::hours kMaxOutage{48};

struct stamp {
  instant at = kNoTime;
  bool utc = false;
};

// YYYYMMDDTHHMMSS with an optional trailing Z.
std::optional<stamp> readStamp(std::string_view value) {
  const bool utc = value.ends_with('Z');
  if (utc) value.remove_suffix(1);
  // The length is settled before the substr calls, so each of them finds its digits and none
  // starts past the end.
  if (value.size() != 15 || value[8] != 'T') return std::nullopt;
  const auto y = readDecimal<int>(value.substr(0, 4));
  const auto mo = readDecimal<unsigned>(value.substr(4, 2));
  const auto d = readDecimal<unsigned>(value.substr(6, 2));
  const auto h = readDecimal<int>(value.substr(9, 2));
  const auto mi = readDecimal<int>(value.substr(11, 2));
  const auto s = readDecimal<int>(value.substr(13, 2));
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{*mo},
                                         std::chrono::day{*d}};
  // The ranges are tested before the arithmetic, which would quietly turn 25:00 into 01:00 of the
  // next day. A leap second, 23:59:60, is refused too.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const auto clock = std::chrono::hours{*h} + std::chrono::minutes{*mi} + std::chrono::seconds{*s};
  if (utc) {
    // Years past what an instant holds are as unreadable as a bad month.
    const auto at = toInstant(std::chrono::sys_days{date} + clock);
    if (!at) return std::nullopt;
    return stamp{*at, true};
  }
  // Checked in seconds before it becomes a wall-clock time in nanoseconds,
  // which far years would overflow.
  const auto local = std::chrono::local_days{date} + clock;
  if (!toInstant(std::chrono::sys_seconds{local.time_since_epoch()})) return std::nullopt;
  const instant at = kyivZone().fromLocal(localTime{local});
  // Near the ends of the range the zone's offset can still push it outside.
  if (at == kEarliest || at == kLatest) return std::nullopt;
  return stamp{at, false};
}

// end - start for end > start, without overflow for instants centuries apart.
std::chrono::nanoseconds span(instant start, instant end) {
  // Unsigned subtraction wraps instead of overflowing, so the true distance comes out even when a
  // signed 64-bit count cannot hold it. It is then cut to the longest duration, which finish still
  // sees as more than 48 hours.
  const auto difference = static_cast<std::uint64_t>(end.time_since_epoch().count()) -
                          static_cast<std::uint64_t>(start.time_since_epoch().count());
  constexpr auto kLongest = static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count());
  return std::chrono::nanoseconds{static_cast<std::int64_t>(std::min(difference, kLongest))};
}

// The event-reading pass over logical lines. The first failure is kept and
// stops the reading; the caller still has to finish scanning the body, since
// an over-long line or a broken frame later in it takes precedence.
class eventReader {
 public:
  // The closing dash of the prefix matters: for queue 3.1 it keeps out a UID that belongs to 3.10.
  eventReader(std::string_view region, std::string_view queue, std::string_view host)
      : prefix_(std::string(region) + "-" + std::string(queue) + "-"),
        offSuffix_("-off@" + std::string(host)),
        maybeSuffix_("-maybe@" + std::string(host)) {}

  void line(std::string_view text) {
    if (failed_) return;
    if (text == "BEGIN:VEVENT") {
      if (inside_) return stop("nested event");
      inside_ = true;
      // All four fields are cleared, or an event without a DTEND would inherit the end of the one
      // before it.
      uid_.clear();
      summary_.clear();
      start_.reset();
      end_.reset();
      return;
    }
    if (text == "END:VEVENT") {
      if (!inside_) return stop("invalid event");
      inside_ = false;
      return finish();
    }
    if (!inside_) return;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return;
    auto name = text.substr(0, colon);
    // Parameters are dropped: "DTSTART;TZID=X:V" is read as DTSTART with the value V.
    if (const auto semi = name.find(';'); semi != std::string_view::npos) {
      name = name.substr(0, semi);
    }
    const auto value = text.substr(colon + 1);
    if (name == "UID") {
      uid_.assign(value);
    } else if (name == "DTSTART") {
      // An unreadable stamp leaves this empty, which counts as an error only if finish accepts the
      // event as one of this queue. A repeated property overwrites the earlier one.
      start_ = readStamp(value);
    } else if (name == "DTEND") {
      end_ = readStamp(value);
    } else if (name == "SUMMARY") {
      summary_.assign(value);
    }
  }

  // Called after the last line; the reading's own failure, if any.
  std::optional<std::string_view> failure() {
    if (!failed_ && inside_) stop("unfinished event");
    return failed_;
  }

  // For parseCalendar to move from, once failure() has returned nothing.
  std::vector<slot>& slots() { return slots_; }

 private:
  // Keeps a view and no copy, so `text` must outlive the reader; the calls in this class pass
  // string literals.
  void stop(std::string_view text) { failed_ = text; }

  void finish() {
    const std::string_view uid = uid_;
    const std::string_view summary = summary_;
    bool possible = false;
    // The UID's suffix and the summary must agree on the kind of outage; an event where only one
    // of them fits is skipped.
    if (uid.ends_with(offSuffix_) && summary.find("Без світла") != std::string_view::npos) {
      possible = false;
    } else if (uid.ends_with(maybeSuffix_) &&
               summary.find("Можливе відключення") != std::string_view::npos) {
      possible = true;
    } else {
      return;
    }
    // Events of another kind, region or queue are left before their times are looked at, so a bad
    // interval elsewhere in the calendar does not fail this queue.
    if (!uid.starts_with(prefix_)) return;
    // An empty interval, with both ends equal, is refused like a reversed one. The order test must
    // come before span, which expects end > start.
    if (!start_ || !end_ || end_->at <= start_->at || span(start_->at, end_->at) > kMaxOutage) {
      return stop("bad outage interval");
    }
    slots_.push_back({start_->at, end_->at, possible, start_->utc, end_->utc});
  }

  const std::string prefix_;
  const std::string offSuffix_;
  const std::string maybeSuffix_;
  bool inside_ = false;
  std::optional<std::string_view> failed_;
  std::string uid_;
  std::string summary_;
  std::optional<stamp> start_;
  std::optional<stamp> end_;
  std::vector<slot> slots_;
};

// Sorted by Start; a slot that overlaps or touches the last output slot of
// its own kind extends it. Only the last output slot is ever looked at.
std::vector<slot> mergeSlots(std::vector<slot> slots) {
  // Stable, so slots with the same start keep the calendar's order, and with it which of them
  // headline meets first.
  std::ranges::stable_sort(slots, {}, &slot::Start);
  std::vector<slot> merged;
  merged.reserve(slots.size());
  for (const slot& s : slots) {
    if (!merged.empty() && merged.back().Possible == s.Possible && s.Start <= merged.back().End) {
      slot& last = merged.back();
      // A slot inside the last one changes nothing: 08:00 to 12:00 followed by 09:00 to 10:00
      // still ends at 12:00. EndUtc moves together with End, since it tells how that end was
      // written.
      if (s.End > last.End) {
        last.End = s.End;
        last.EndUtc = s.EndUtc;
      }
      continue;
    }
    merged.push_back(s);
  }
  return merged;
}

}  // namespace

instant readDate(std::string_view value) {
  const auto read = readStamp(value);
  return read ? read->at : kNoTime;
}

std::expected<std::vector<slot>, error> parseCalendar(std::string_view body,
                                                      std::string_view region,
                                                      std::string_view queue) {
  eventReader events(region, queue, hostWithoutPort(build::scheduleServiceHost));

  // Logical lines are views into the body unless folded; folded ones are
  // joined in one reused buffer.
  std::string joined;
  std::string_view pending;
  bool pendingJoined = false;
  bool havePending = false;
  std::size_t logicalLines = 0;
  bool firstIsBegin = false;

  const auto emit = [&](std::string_view text) {
    // A wrong first line keeps the events from being read, but the scan goes on, so an over-long
    // line further down is still the error reported.
    if (logicalLines++ == 0) firstIsBegin = text == "BEGIN:VCALENDAR";
    if (firstIsBegin) events.line(text);
  };

  std::size_t pos = 0;
  while (pos < body.size()) {
    const auto lf = body.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? body.size() : lf;
    const std::size_t next = lf == std::string_view::npos ? body.size() : lf + 1;
    // Measured up to the start of the next line, so the LF counts: 65535 bytes and an LF pass, one
    // byte more fails.
    if (next - pos > kMaxLine) return fail("calendar line too long");
    auto text = body.substr(pos, end - pos);
    pos = next;
    // The line end's CR, then one more.
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);

    // A leading space or tab marks a continuation, and just that one character is dropped:
    // "SUMMARY:ab" and " cd" give "SUMMARY:abcd". The first line has nothing to continue and is
    // taken as it stands.
    if (havePending && !text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      if (!pendingJoined) {
        joined.assign(pending);
        pendingJoined = true;
      }
      joined.append(text.substr(1));
      continue;
    }
    // Only now is the pending line known to be complete. It must be emitted before the next fold
    // overwrites `joined`, which it may be a view of.
    if (havePending) emit(pendingJoined ? std::string_view(joined) : pending);
    pending = text;
    pendingJoined = false;
    havePending = true;
  }
  if (!havePending) return fail("bad calendar");
  // The loop emits a line when another one follows, so the last is still waiting here.
  const std::string_view last = pendingJoined ? std::string_view(joined) : pending;
  emit(last);

  // The frame is judged before the reader's own failure, so a calendar cut off inside an event is
  // a "bad calendar" and not an "unfinished event".
  if (logicalLines < 3 || !firstIsBegin || last != "END:VCALENDAR") return fail("bad calendar");
  if (auto failure = events.failure()) return fail(std::string(*failure));
  return mergeSlots(std::move(events.slots()));
}

// The Kyiv midnight that begins the date of `t`, built the same way as shownDay builds it, so that
// timelineX can compare the two for equality.
instant day(instant t) {
  return kyivZone().fromLocal(localTime{kyivDate(t)});
}

std::vector<slot> slotsFor(instant t, const std::vector<slot>& slots) {
  const auto date = kyivDate(t);
  const instant d0 = kyivZone().fromLocal(localTime{date});
  // The next calendar date's midnight: 23 or 25 hours away on clock-change days.
  const instant d1 = kyivZone().fromLocal(localTime{date + std::chrono::days{1}});
  std::vector<slot> out;
  for (const slot& s : slots) {
    // Slots that only touch the day are left out. One from 22:00 to 02:00 gives 22:00 to midnight
    // on the first day and midnight to 02:00 on the second.
    if (s.Start >= d1 || s.End <= d0) continue;
    slot cut = s;
    if (cut.Start < d0) {
      cut.Start = d0;
      // The new edge is a Kyiv midnight and no longer the stamp that was read, so its UTC mark
      // goes.
      cut.StartUtc = false;
    }
    if (cut.End > d1) {
      cut.End = d1;
      cut.EndUtc = false;
    }
    out.push_back(cut);
  }
  return out;
}

std::string times(const slot& s) {
  std::string end = kyivClockText(s.End);
  // A midnight that ends the day is written as 24:00, so the last two hours of a day read "22:00 —
  // 24:00".
  if (end == "00:00" && kyivDate(s.Start) != kyivDate(s.End)) end = "24:00";
  return kyivClockText(s.Start) + " — " + end;
}

// Below one minute, negative values included, the text is "< 1 min". After hours the minutes get
// two digits: 125 gives "2 h 05 min", while 120 gives just "2 h".
std::string minutesLabel(int minutes, int lang) {
  static constexpr triple kMinutes{"мин", "хв", "min"};
  static constexpr triple kHours{"ч", "год", "h"};
  const std::string minuteUnit(tr(kMinutes, lang));
  if (minutes < 1) return "< 1 " + minuteUnit;
  if (minutes < 60) return std::to_string(minutes) + " " + minuteUnit;
  const std::string hours = std::to_string(minutes / 60) + " " + std::string(tr(kHours, lang));
  const int rest = minutes % 60;
  if (rest == 0) return hours;
  return hours + " " + (rest < 10 ? "0" : "") + std::to_string(rest) + " " + minuteUnit;
}

namespace {
// A zero offset is treated like a stamp marked as UTC, so both are written alike.
std::string writeTime(instant t, std::chrono::seconds offset, bool utc) {
  return formatRfc3339(t, offset, utc || offset == std::chrono::seconds::zero(), true);
}
}  // namespace

std::string encodeSnapshot(const snapshot& snap) {
  json slots = json::array();
  for (const slot& s : snap.Slots) {
    json item;
    // The offset is taken at each edge's own instant, since a slot across a clock change has a
    // different one at either end.
    item["Start"] = writeTime(s.Start, kyivZone().offsetAt(s.Start), s.StartUtc);
    item["End"] = writeTime(s.End, kyivZone().offsetAt(s.End), s.EndUtc);
    item["Possible"] = s.Possible;
    slots.push_back(std::move(item));
  }
  json out;
  out["Region"] = snap.Region;
  out["Queue"] = snap.Queue;
  out["Saved"] = writeTime(snap.Saved, machineOffset(snap.Saved), false);
  out["Slots"] = std::move(slots);
  return writeJson(out);
}

namespace {
// Lays the fields that the text has, and can be read, over `snap`; a text that
// is not a JSON object changes nothing.
void decodeInto(snapshot& snap, std::string_view text) {
  const json doc = parseJson(text);
  if (!doc.is_object()) return;
  if (auto region = textMember(doc, "Region")) snap.Region = std::move(*region);
  if (auto queue = textMember(doc, "Queue")) snap.Queue = std::move(*queue);
  if (auto saved = timeMember(doc, "Saved")) snap.Saved = saved->at;
  const json* slots = member(doc, "Slots");
  // An array replaces the slots and null empties them; a missing member or another type leaves
  // those already in `snap`.
  if (!slots || !(slots->is_array() || slots->is_null())) return;
  snap.Slots.clear();
  if (slots->is_null()) return;
  for (const json& item : *slots) {
    if (!item.is_object()) continue;
    const auto start = timeMember(item, "Start");
    const auto end = timeMember(item, "End");
    // A slot without both ends would stretch to 1970 or forever in the views.
    if (!start || !end) continue;
    const json* possible = member(item, "Possible");
    // A missing or non-boolean Possible counts as false, which makes the slot a definite outage.
    const bool isPossible = possible && possible->is_boolean() && possible->get<bool>();
    snap.Slots.push_back({start->at, end->at, isPossible, start->utc, end->utc});
  }
}
}  // namespace

snapshot decodeSnapshot(std::string_view text) {
  snapshot snap;
  decodeInto(snap, text);
  return snap;
}

std::string cacheName(std::string_view region, std::string_view group) {
  return "queue-" + std::string(region) + "-" + std::string(group) + ".json";
}

std::string source(std::string_view region, std::string_view group) {
  return "https://" + std::string(build::scheduleServiceHost) + "/" + std::string(region) + "/" +
         std::string(group);
}

snapshot restoreSnapshot(std::string_view region, std::string_view group) {
  if (!isRegion(region) || !isQueue(group)) return {};
  snapshot snap;
  decodeInto(snap, restore(cacheName(region, group)));
  // Older versions served only Chernihiv and kept one file per group.
  constexpr std::string_view kLegacyRegion = "chernihivska-oblast";
  // The per-group file is read only when the regional one gave no Region. Region is then set by
  // hand, because the test below demands a match.
  if (snap.Region.empty() && region == kLegacyRegion) {
    decodeInto(snap, restore("queue-" + std::string(group) + ".json"));
    snap.Region = kLegacyRegion;
  }
  // A cache that names another region or queue, or has no save time, is dropped as a whole.
  if (snap.Region != region || snap.Queue != group || isZero(snap.Saved)) return {};
  return snap;
}

namespace {
constexpr std::chrono::seconds kCalendarTimeout{14};
constexpr std::size_t kMaxCalendarBody = 1 << 20;

// `now` is a callable so that the clock is read once the answer is in, not when the download
// starts. The overload of fetch with a given instant passes one that returns it each time.
template <typename Clock>
std::expected<snapshot, error> fetchWith(httpClient& client, const cancelHandle& cancel,
                                         std::string_view region, std::string_view group,
                                         Clock now) {
  // Both names go into the URL and the cache file name, so they are checked before either is
  // built.
  if (!isRegion(region) || !isQueue(group)) return fail("invalid queue");
  httpRequest request;
  request.url = source(region, group) + "/calendar.ics";
  request.headers = {
      {"User-Agent", "KestroTray/" + std::string(build::version) + " (iCalendar client)"},
      {"Accept", "text/calendar"}};
  request.timeout = kCalendarTimeout;
  request.followRedirects = true;
  request.compression = true;
  request.bodyLimit = kMaxCalendarBody;
  // A refusal is judged by its status and headers alone.
  request.wantBody = [](int status) { return status == 200; };
  auto response = client.send(request, cancel);
  if (!response) return std::unexpected(std::move(response.error()));

  const std::string retryAfter = response->header("Retry-After");
  // 429 means throttling by itself, 503 only with a non-blank Retry-After. A bare 503 becomes a
  // plain HTTP error below, which sets no retry time in acceptResult.
  if (response->status == 429 || (response->status == 503 && !trimAsciiSpace(retryAfter).empty())) {
    return std::unexpected(throttledError(response->status, retryAt(retryAfter, now())));
  }
  if (response->status != 200) return fail("HTTP " + std::to_string(response->status));
  if (response->body.size() > kMaxCalendarBody) return fail("calendar read failed");
  auto slots = parseCalendar(response->body, region, group);
  if (!slots) return std::unexpected(std::move(slots.error()));
  snapshot snap{std::string(region), std::string(group), now(), std::move(*slots)};
  // Runs on the download task, before acceptResult looks at the ticket: a result later dropped as
  // stale has still renewed the cache of its own place. The outcome of the write is not looked at
  // here.
  persist(cacheName(region, group), encodeSnapshot(snap));
  return snap;
}
}  // namespace

std::expected<snapshot, error> fetch(httpClient& client, const cancelHandle& cancel,
                                     std::string_view region, std::string_view group) {
  return fetchWith(client, cancel, region, group, clockNow);
}

std::expected<snapshot, error> fetch(httpClient& client, const cancelHandle& cancel,
                                     std::string_view region, std::string_view group, instant now) {
  return fetchWith(client, cancel, region, group, [now] { return now; });
}

}  // namespace kestro
