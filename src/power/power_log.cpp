/*
 * Keeps a log of program and power events beside the schedule of each Kyiv day, and works out from
 * the events when the power was off. The log is decoded, extended by recordStart, recordEvent and
 * keepDays, pruned and encoded again; the caller owns it and does the reading and writing.
 * powerOutages replays the events into a list of outages. That list then feeds partsOfDay,
 * weekRows and outagesCsv, the last two setting it against the kept days.
 */
#include "power_log.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "json.hpp"
#include "kyiv_zone.hpp"
#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

constexpr auto kKeptFor = std::chrono::days{90};
// A start this long after the last heartbeat came after a new boot: the PC
// was off, not just the program.
constexpr auto kStopGap = 300s;
// Outages closer than this are one; exact ones shorter than the flicker
// limit are a blink of the supply or a UPS testing itself.
constexpr auto kMergeGap = 120s;
// Applied after merging, and only when both ends are exact; an approximate outage stays however
// short it looks.
constexpr auto kFlicker = 60s;

// decodePowerLog drops an event whose name is not here, so a new kind of event must be added or it
// is lost at the next read.
constexpr std::array<std::string_view, 7> kEventNames = {"start",  "alive",   "exit", "suspend",
                                                         "resume", "battery", "mains"};

std::string utcText(instant t) {
  return formatRfc3339(t, std::chrono::seconds::zero(), true, true);
}

std::string kyivText(instant t) {
  return formatRfc3339(t, kyivZone().offsetAt(t), false, true);
}

instant wholeSecond(instant t) {
  return clampToInstant(splitSeconds(t).whole);
}

instant midnight(std::chrono::local_days date) {
  return kyivZone().fromLocal(localTime{date});
}

// The fixed ten-character shape is what lets prunePowerLog compare keys as text. An impossible
// date such as 30 February is refused too.
std::optional<std::chrono::local_days> readDateKey(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
  const auto y = readDecimal<int>(key.substr(0, 4));
  const auto m = readDecimal<unsigned>(key.substr(5, 2));
  const auto d = readDecimal<unsigned>(key.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{*m},
                                         std::chrono::day{*d}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::local_days{date};
}

// Whole minutes from `from` to `to`, truncated; 0 when `to` is not later.
std::int64_t minutesBetween(instant from, instant to) {
  if (to <= from) return 0;
  const auto a = splitSeconds(from);
  const auto b = splitSeconds(to);
  std::int64_t seconds = (b.whole - a.whole).count();
  // Borrows a second when the fraction runs backwards: from 10:00:00.9 to 10:01:00.1 is 60 whole
  // seconds less one, 59, and so 0 minutes.
  if (b.rest < a.rest) --seconds;
  return seconds / 60;
}

int asInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

std::string twoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The slots as disjoint intervals in start order.
std::vector<std::pair<instant, instant>> unionOf(std::vector<slot> slots) {
  // Each slot is compared with the last interval only, which is enough just because the starts
  // ascend.
  std::ranges::sort(slots, {}, &slot::Start);
  std::vector<std::pair<instant, instant>> out;
  for (const slot& s : slots) {
    if (s.End <= s.Start) continue;
    // Touching slots join as well: 08:00–12:00 and 12:00–14:00 give 08:00–14:00. The max keeps the
    // longer end when one slot lies inside another.
    if (!out.empty() && s.Start <= out.back().second) {
      out.back().second = std::max(out.back().second, s.End);
    } else {
      out.emplace_back(s.Start, s.End);
    }
  }
  return out;
}

// The spans must be disjoint, as unionOf returns them, or shared minutes count twice. A span
// outside the range turns into a reversed pair and adds 0.
std::int64_t overlapMinutes(const std::vector<std::pair<instant, instant>>& spans, instant from,
                            instant to) {
  std::int64_t minutes = 0;
  for (const auto& [a, b] : spans) {
    minutes += minutesBetween(std::max(a, from), std::min(b, to));
  }
  return minutes;
}

}  // namespace

std::string dateKey(std::chrono::local_days date) {
  const std::chrono::year_month_day ymd{date};
  const int year = static_cast<int>(ymd.year());
  std::string y = std::to_string(year < 0 ? 0 : year);
  while (y.size() < 4) y.insert(y.begin(), '0');
  return y + "-" + twoDigits(static_cast<unsigned>(ymd.month())) + "-" +
         twoDigits(static_cast<unsigned>(ymd.day()));
}

// Fails only when the document is no object or has no Events array. Below that level a bad entry
// is skipped by itself, so one damaged event, day or slot doesn't cost the rest of the log.
std::expected<powerLog, error> decodePowerLog(std::string_view bytes) {
  const json doc = parseJson(bytes);
  const json* events = doc.is_object() ? member(doc, "Events") : nullptr;
  if (!events || !events->is_array()) return fail("not a power log");
  powerLog log;
  for (const json& item : *events) {
    if (!item.is_object()) continue;
    const auto at = timeMember(item, "At");
    const auto name = textMember(item, "Event");
    if (!at || !name || std::ranges::find(kEventNames, *name) == kEventNames.end()) continue;
    powerEvent e;
    e.At = at->at;
    e.Event = *name;
    e.Source = textMember(item, "Source").value_or("");
    // Boot stays kNoTime when absent or unreadable; pieceReader then never takes the gap before
    // this start for an outage.
    if (const auto boot = timeMember(item, "Boot")) e.Boot = boot->at;
    log.Events.push_back(std::move(e));
  }
  const json* days = member(doc, "Days");
  if (days && days->is_object()) {
    for (const auto& [key, value] : days->items()) {
      if (!readDateKey(key) || !value.is_object()) continue;
      scheduledDay day;
      day.Region = textMember(value, "Region").value_or("");
      day.Queue = textMember(value, "Queue").value_or("");
      if (const json* slots = member(value, "Slots"); slots && slots->is_array()) {
        for (const json& s : *slots) {
          if (!s.is_object()) continue;
          const auto start = timeMember(s, "Start");
          const auto end = timeMember(s, "End");
          if (!start || !end) continue;
          const json* possible = member(s, "Possible");
          day.Slots.push_back(
              {start->at, end->at, possible && possible->is_boolean() && possible->get<bool>()});
        }
      }
      log.Days[key] = std::move(day);
    }
  }
  return log;
}

std::string encodePowerLog(const powerLog& log) {
  json out;
  // Set even when there are no events: without an array here decodePowerLog would reject the file.
  out["Events"] = json::array();
  for (const powerEvent& e : log.Events) {
    json item;
    item["At"] = utcText(e.At);
    item["Event"] = e.Event;
    // Boot and Source are left out when unset, and decoding gives the same unset values back.
    if (!isZero(e.Boot)) item["Boot"] = utcText(e.Boot);
    if (!e.Source.empty()) item["Source"] = e.Source;
    out["Events"].push_back(std::move(item));
  }
  out["Days"] = json::object();
  for (const auto& [key, day] : log.Days) {
    json slots = json::array();
    for (const slot& s : day.Slots) {
      slots.push_back(
          json{{"Start", kyivText(s.Start)}, {"End", kyivText(s.End)}, {"Possible", s.Possible}});
    }
    out["Days"][key] = json{{"Region", day.Region}, {"Queue", day.Queue}, {"Slots", slots}};
  }
  return writeJson(out);
}

std::string encodeAlive(instant t) {
  return formatRfc3339(t, std::chrono::seconds::zero(), true, false);
}

std::optional<instant> decodeAlive(std::string_view bytes) {
  const auto read = parseRfc3339(trimAsciiSpace(bytes));
  if (!read) return std::nullopt;
  return read->at;
}

// Events are dropped by instant and days by date, both 90 days back; an entry exactly at the limit
// stays. Day keys compare as text, which matches date order because dateKey pads with zeros.
void prunePowerLog(powerLog& log, instant now) {
  const instant oldest = addClamped(now, -std::chrono::nanoseconds{kKeptFor});
  std::erase_if(log.Events, [oldest](const powerEvent& e) { return e.At < oldest; });
  const std::string oldestDay = dateKey(kyivDate(now) - kKeptFor);
  std::erase_if(log.Days, [&oldestDay](const auto& entry) { return entry.first < oldestDay; });
}

// Times are cut to the whole second, so several events may share one; their order in the log then
// decides. Boot is left unset, and only recordStart fills it in.
void recordEvent(powerLog& log, instant now, std::string_view event, std::string_view source) {
  log.Events.push_back({wholeSecond(now), std::string(event), std::string(source), kNoTime});
}

void recordStart(powerLog& log, std::optional<instant> alive, instant now, instant boot,
                 bool battery) {
  // The last heartbeat stands in for the end of a run that recorded none. With an exit at 10:07
  // and a heartbeat at 10:05 it is left out, as the exit already closed the run.
  if (alive && (log.Events.empty() || *alive > log.Events.back().At)) {
    recordEvent(log, *alive, "alive");
  }
  // Must follow the heartbeat: pieceReader judges an "alive" event by the start right after it and
  // that start's Boot.
  recordEvent(log, now, "start", battery ? "battery" : "mains");
  log.Events.back().Boot = isZero(boot) ? kNoTime : wholeSecond(boot);
}

// Overwrites today and tomorrow and leaves earlier days alone, so a past day keeps the schedule
// last stored for it. A day without slots is stored too, which lets weekRows tell "none" from an
// unknown schedule.
void keepDays(powerLog& log, const snapshot& snap, instant now) {
  for (int ahead = 0; ahead < 2; ++ahead) {
    const auto date = kyivDate(now) + std::chrono::days{ahead};
    scheduledDay day{snap.Region, snap.Queue, slotsFor(midnight(date), snap.Slots)};
    // The encoder writes both times with Kyiv's offset and doesn't write these flags.
    for (slot& s : day.Slots) s.StartUtc = s.EndUtc = false;
    log.Days[dateKey(date)] = std::move(day);
  }
}

namespace {

bool opensRun(const powerEvent& e) {
  return e.Event == "start" || e.Event == "resume";
}
// A start or resume also closes the run before it, which covers a run that left no closing event.
// "battery" and "mains" happen within a run and don't close it.
bool closesRun(const powerEvent& e) {
  return opensRun(e) || e.Event == "exit" || e.Event == "suspend" || e.Event == "alive";
}

// Reads the events in order into outage pieces, before they are merged.
class pieceReader {
 public:
  // Closing comes before opening, since a start may do both. Battery at 10:00, alive at 10:40 and
  // a start on mains at 14:00 give one piece, 10:00 exact to 14:00 approximate: close parks it in
  // pending_, and open ends it.
  void take(const powerEvent& e, const powerEvent* next) {
    if (inRun_ && closesRun(e)) close(e, next);
    if (opensRun(e)) {
      open(e);
    } else if (inRun_ && e.Event == "battery" && !current_) {
      // A repeated "battery" is ignored while current_ is set, so the first one keeps the start.
      current_ = outage{e.At, true, kNoTime, false, false, true};
    } else if (inRun_ && e.Event == "mains" && current_) {
      current_->to = e.At;
      current_->toExact = true;
      pieces_.push_back(*current_);
      current_.reset();
    }
  }

  // Call once, after the last event: it moves the pieces out. At most one of current_ and pending_
  // is set here, because close moves one into the other and open clears pending_.
  std::vector<outage> finish(instant now) {
    if (current_) {
      current_->to = now;
      current_->toExact = false;
      current_->ongoing = true;
      pieces_.push_back(*current_);
    } else if (pending_) {
      pieces_.push_back(*pending_);  // no run followed: the end is unknown
    }
    return std::move(pieces_);
  }

 private:
  void close(const powerEvent& e, const powerEvent* next) {
    inRun_ = false;
    if (current_) {
      // The run ended on battery, so the outage may have gone on; its end is left to the next
      // start or resume.
      pending_ = current_;
      current_.reset();
      return;
    }
    // On mains at its last heartbeat, and the next start came after a new boot.
    if (e.Event == "alive" && next && next->Event == "start" && !isZero(next->Boot) &&
        next->Boot >= addClamped(e.At, kStopGap)) {
      // With a last heartbeat at 10:00, a boot at 10:05 or later opens this piece, while one at
      // 10:04 doesn't. Both ends are approximate and battery is false, as no switch to battery was
      // seen. A run closed by "exit" or "suspend" on mains leaves no piece.
      pending_ = outage{e.At, false, kNoTime, false, false, false};
    }
  }

  void open(const powerEvent& e) {
    inRun_ = true;
    const bool onBattery = e.Source == "battery";
    if (pending_ && onBattery) {
      // Still on battery, so the same outage goes on from its earlier start.
      current_ = pending_;
      current_->battery = true;
    } else if (pending_) {
      // Power came back at some moment before this event, so the event's time is only the latest
      // possible end.
      pending_->to = e.At;
      pending_->toExact = false;
      pieces_.push_back(*pending_);
    } else if (onBattery) {
      // Already on battery with nothing pending: the real start is earlier and unknown, hence not
      // exact.
      current_ = outage{e.At, false, kNoTime, false, false, true};
    }
    pending_.reset();
  }

  std::vector<outage> pieces_;
  bool inRun_ = false;
  std::optional<outage> current_;  // the running run's battery stretch; set while on battery
  std::optional<outage> pending_;  // an open piece left by a run that closed
};

}  // namespace

std::vector<outage> powerOutages(const std::vector<powerEvent>& events, instant now) {
  std::vector<const powerEvent*> order;
  for (const powerEvent& e : events) {
    // Events later than now are skipped, as a clock set back can leave them; they would give
    // outages ending in the future.
    if (!isZero(e.At) && e.At <= now) order.push_back(&e);
  }
  // Stable, so that events of the same second, such as a heartbeat and the start after it, keep
  // their order in the log.
  std::ranges::stable_sort(order, {}, [](const powerEvent* e) { return e->At; });

  pieceReader reader;
  for (std::size_t i = 0; i < order.size(); ++i) {
    reader.take(*order[i], i + 1 < order.size() ? order[i + 1] : nullptr);
  }
  std::vector<outage> pieces = reader.finish(now);

  std::ranges::stable_sort(pieces, {}, &outage::from);
  std::vector<outage> merged;
  for (const outage& o : pieces) {
    if (!merged.empty() && !isZero(merged.back().to) &&
        o.from < addClamped(merged.back().to, kMergeGap)) {
      outage& last = merged.back();
      // The later piece's end replaces the earlier one, even if unknown: the reader has one piece
      // open at a time, so it is never the earlier end. 10:00–10:30 and 10:31–11:00 become
      // 10:00–11:00; a gap of exactly 120 s keeps them apart.
      last.to = o.to;
      last.toExact = o.toExact;
      last.ongoing = o.ongoing;
      last.battery = last.battery || o.battery;
      continue;
    }
    merged.push_back(o);
  }
  // Runs after the merge so that a series of blinks survives: 10:00:00–10:00:20 and
  // 10:01:00–10:01:30 are each under a minute, but joined they last 90 s and stay.
  std::erase_if(merged, [](const outage& o) {
    return o.fromExact && o.toExact && !isZero(o.to) && o.to < addClamped(o.from, kFlicker);
  });
  return merged;
}

std::vector<outagePart> partsOfDay(const std::vector<outage>& outages, instant dayStart,
                                   instant now) {
  // Taken from the calendar rather than by adding 24 hours, since a day with a clock change has 23
  // or 25. dayStart must be a Kyiv midnight.
  const instant dayEnd = midnight(kyivDate(dayStart) + std::chrono::days{1});
  std::vector<outagePart> parts;
  for (const outage& o : outages) {
    const bool openEnd = isZero(o.to);
    instant end = o.to;
    if (openEnd) {
      // An unknown end is drawn no further than the midnight after the start, nor past now. A stop
      // at 22:00 seen the next morning fills 22:00–24:00 of its first day and nothing after.
      end = std::min(midnight(kyivDate(o.from) + std::chrono::days{1}), std::max(now, o.from));
    }
    // An outage ending exactly at midnight belongs to the day before; without the last test it
    // would leave an empty part here.
    if (o.from >= dayEnd || end < dayStart || (end == dayStart && o.from < dayStart)) continue;
    outagePart part;
    // A cut at midnight is no end of the outage: it is drawn as firm.
    part.from = std::max(o.from, dayStart);
    part.fromExact = o.from < dayStart || o.fromExact;
    part.to = std::min(end, dayEnd);
    part.toExact = end > dayEnd || (!openEnd && o.toExact);
    part.openEnd = openEnd && end <= dayEnd;
    parts.push_back(part);
  }
  return parts;
}

std::vector<weekRow> weekRows(const powerLog& log, const std::vector<outage>& outages, instant now,
                              int lang) {
  // Sunday comes first to match c_encoding, which counts from Sunday as 0.
  static constexpr std::array<triple, 7> kWeekdays = {{{"Вс", "Нд", "Sun"},
                                                       {"Пн", "Пн", "Mon"},
                                                       {"Вт", "Вт", "Tue"},
                                                       {"Ср", "Ср", "Wed"},
                                                       {"Чт", "Чт", "Thu"},
                                                       {"Пт", "Пт", "Fri"},
                                                       {"Сб", "Сб", "Sat"}}};
  std::vector<weekRow> rows;
  const auto today = kyivDate(now);
  // Rows run from today backwards. Today's scheduled minutes cover the whole day, while the actual
  // ones reach no further than now.
  for (int back = 0; back < 7; ++back) {
    weekRow row;
    row.date = today - std::chrono::days{back};
    row.dayStart = midnight(row.date);
    const std::chrono::year_month_day ymd{row.date};
    const std::chrono::weekday weekday{std::chrono::sys_days{row.date.time_since_epoch()}};
    row.label = std::string(tr(kWeekdays[weekday.c_encoding()], lang)) + " " +
                twoDigits(static_cast<unsigned>(ymd.day())) + "." +
                twoDigits(static_cast<unsigned>(ymd.month()));
    if (const auto found = log.Days.find(dateKey(row.date)); found != log.Days.end()) {
      row.scheduleKnown = true;
      row.scheduled = slotsFor(row.dayStart, found->second.Slots);
      // Summed over the union, so overlapping slots count once.
      for (const auto& [a, b] : unionOf(row.scheduled)) {
        row.scheduledMinutes += asInt(minutesBetween(a, b));
      }
    }
    row.actual = partsOfDay(outages, row.dayStart, now);
    std::int64_t actual = 0;
    for (const outagePart& part : row.actual) {
      actual += minutesBetween(part.from, part.to);
      if (!part.fromExact || !part.toExact || part.openEnd) row.actualApprox = true;
    }
    row.actualMinutes = asInt(actual);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string weekRowSummary(const weekRow& row, int lang) {
  const auto amount = [lang](int minutes) {
    return minutes == 0 ? std::string(tr({"нет", "немає", "none"}, lang))
                        : minutesLabel(minutes, lang);
  };
  std::string out(tr({"По графику ", "За графіком ", "Scheduled "}, lang));
  out += row.scheduleKnown ? amount(row.scheduledMinutes) : "—";
  out += tr({" · было ", " · було ", " · actual "}, lang);
  // The sign needs a nonzero amount, or an approximate part under a minute would read "≈ none".
  if (row.actualApprox && row.actualMinutes > 0) out += "≈ ";
  out += amount(row.actualMinutes);
  return out;
}

namespace {

void csvField(std::string& line, std::string_view value) {
  // The comma depends on the line having text, so the first field of a row must not be empty; both
  // callers begin with a date or its heading. Later fields may be empty.
  if (!line.empty()) line += ',';
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += value;
    return;
  }
  line += '"';
  for (const char c : value) {
    // A quote inside a quoted field is doubled: a"b is written as "a""b".
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string kyivDateText(instant t) {
  return dateKey(kyivDate(t));
}

}  // namespace

std::string outagesCsv(const std::vector<outage>& outages, const powerLog& log, int lang) {
  static constexpr std::array<triple, 7> kHeader = {{
      {"Дата", "Дата", "Date"},
      {"Начало", "Початок", "Start"},
      {"Конец", "Кінець", "End"},
      {"Минут", "Хвилин", "Minutes"},
      {"Точность", "Точність", "Exactness"},
      {"Как", "Як", "How"},
      {"Минут по графику", "Хвилин за графіком", "Scheduled minutes"},
  }};
  static constexpr std::array<triple, 4> kExactness = {{
      {"точно", "точно", "exact"},
      {"начало примерно", "початок приблизно", "start approximate"},
      {"конец примерно", "кінець приблизно", "end approximate"},
      {"примерно", "приблизно", "approximate"},
  }};
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding; without it
  // the Cyrillic text may be misread.
  std::string out = "\xEF\xBB\xBF";
  std::string line;
  for (const triple& name : kHeader) csvField(line, tr(name, lang));
  out += line + "\r\n";
  for (const outage& o : outages) {
    line.clear();
    const bool known = !isZero(o.to);
    csvField(line, kyivDateText(o.from));
    csvField(line, kyivClockText(o.from));
    std::string end;
    if (known) {
      end = kyivClockText(o.to);
      if (kyivDate(o.to) != kyivDate(o.from)) end = kyivDateText(o.to) + " " + end;
    }
    csvField(line, end);
    csvField(line, known ? std::to_string(minutesBetween(o.from, o.to)) : "");
    const bool toExact = known && o.toExact;
    // Bit 0 marks an approximate start and bit 1 an approximate or unknown end, so kExactness must
    // keep its order: an exact start with no known end gives 2, "end approximate".
    const std::size_t exactness = (o.fromExact ? 0u : 1u) | (toExact ? 0u : 2u);
    csvField(line, tr(kExactness[exactness], lang));
    csvField(line, tr(o.battery ? triple{"от батареи", "від батареї", "battery"}
                                : triple{"выключение", "вимкнення", "stop"},
                      lang));
    std::string scheduled;
    if (known) {
      std::vector<slot> slots;
      // Goes through each Kyiv date the outage touches, then joins the slots cut at midnight
      // again. A date with no kept schedule adds nothing, so the column can show 0 there; it is
      // blank only when the end is unknown.
      for (auto date = kyivDate(o.from); date <= kyivDate(o.to); date += std::chrono::days{1}) {
        if (const auto found = log.Days.find(dateKey(date)); found != log.Days.end()) {
          const auto cut = slotsFor(midnight(date), found->second.Slots);
          slots.insert(slots.end(), cut.begin(), cut.end());
        }
      }
      scheduled = std::to_string(overlapMinutes(unionOf(std::move(slots)), o.from, o.to));
    }
    csvField(line, scheduled);
    out += line + "\r\n";
  }
  return out;
}

}  // namespace kestro
