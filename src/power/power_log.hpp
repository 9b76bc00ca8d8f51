#pragma once
// The log of what this PC saw of its power supply: its events, the outages
// they tell of, the schedule kept beside them per day, and the views and
// export made from both. Pure except for the file names: the Win32 side
// reads and writes the files.

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battery.hpp"
#include "display.hpp"
#include "error.hpp"
#include "schedule.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

inline constexpr std::string_view kPowerLogFile = "power-log.json";
inline constexpr std::string_view kBadPowerLogFile = "power-log.json.bad";
inline constexpr std::string_view kPowerAliveFile = "power-alive";

// One event: "start" (with Boot and Source), "alive", "exit", "suspend",
// "resume" (with Source), "battery", "mains".
struct powerEvent {
  instant At = kNoTime;
  std::string Event;
  std::string Source;      // "mains" or "battery"; "" when not given
  instant Boot = kNoTime;  // the boot time, for "start"; kNoTime when unknown
  friend bool operator==(const powerEvent&, const powerEvent&) = default;
};

// What the schedule said for one Kyiv day, as last downloaded.
struct scheduledDay {
  std::string Region;
  std::string Queue;
  std::vector<slot> Slots;
  friend bool operator==(const scheduledDay&, const scheduledDay&) = default;
};

struct powerLog {
  std::vector<powerEvent> Events;            // in the order they happened
  std::map<std::string, scheduledDay> Days;  // "YYYY-MM-DD" -> the day's schedule
  friend bool operator==(const powerLog&, const powerLog&) = default;
};

// The log file's JSON. An empty text is an empty log; a text that is not a
// JSON object with an Events array is an error. Events that are not objects,
// lack a readable At or name an unknown event are left out, as are days
// whose key is not a date.
[[nodiscard]] std::expected<powerLog, error> decodePowerLog(std::string_view bytes);
std::string encodePowerLog(const powerLog& log);

// The heartbeat file: one RFC 3339 time.
std::string encodeAlive(instant t);
std::optional<instant> decodeAlive(std::string_view bytes);

// Drops events and days older than 90 days.
void prunePowerLog(powerLog& log, instant now);
// The events a start adds: an "alive" with the last heartbeat when it is
// later than the last event (the run before ended without "exit"), then the
// "start" itself.
void recordStart(powerLog& log, std::optional<instant> alive, instant now, instant boot,
                 bool battery);
void recordEvent(powerLog& log, instant now, std::string_view event, std::string_view source = {});
// Keeps today's and tomorrow's slots of a downloaded schedule under their dates.
void keepDays(powerLog& log, const snapshot& snap, instant now);
// "YYYY-MM-DD" of a Kyiv day.
std::string dateKey(std::chrono::local_days date);

// One outage as the log tells it.
struct outage {
  instant from = kNoTime;
  bool fromExact = false;
  instant to = kNoTime;  // kNoTime: unknown
  bool toExact = false;
  bool ongoing = false;  // goes on now; `to` is now
  bool battery = false;  // "battery" when the PC ran on battery in it, else "stop"
  friend bool operator==(const outage&, const outage&) = default;
};
std::vector<outage> powerOutages(const std::vector<powerEvent>& events, instant now);

// The outages' parts inside the Kyiv day starting at `dayStart`: each cut to
// the day, with its exactness kept only at the ends that lie inside it. An
// outage of unknown end shows up to its day's end or now, whichever is first,
// and is marked open.
struct outagePart {
  instant from = kNoTime, to = kNoTime;
  bool fromExact = false, toExact = false;
  bool openEnd = false;  // the end is unknown
  friend bool operator==(const outagePart&, const outagePart&) = default;
};
std::vector<outagePart> partsOfDay(const std::vector<outage>& outages, instant dayStart,
                                   instant now);

// One row of the week view: a Kyiv day, what the schedule said and what the
// PC saw.
struct weekRow {
  std::chrono::local_days date;
  instant dayStart = kNoTime;
  std::string label;  // "Пн 15.12"
  std::vector<slot> scheduled;
  std::vector<outagePart> actual;
  int scheduledMinutes = 0;  // the union of the day's slots
  int actualMinutes = 0;
  bool actualApprox = false;  // some end of the day's outages is not exact
  bool scheduleKnown = false;
};
// The last seven Kyiv days, today first.
std::vector<weekRow> weekRows(const powerLog& log, const std::vector<outage>& outages, instant now,
                              int lang);
// "Scheduled 8 h · actual ≈ 6 h 20 min" for a row.
std::string weekRowSummary(const weekRow& row, int lang);

// The strip of today's actual outages under the main panel's timeline.
inline constexpr field kPowerStrip{18, 280, 404, 3};

// The week view's layout and texts, in design units; the paint and what a
// screen reader is told both read them.
inline constexpr triple kWeekTitle{"Журнал света", "Журнал світла", "Power log"};
inline constexpr triple kWeekSubtitle{"7 дней: график и что было на этом ПК · время Киева",
                                      "7 днів: графік і що було на цьому ПК · час Києва",
                                      "7 days: the schedule and what this PC saw · Kyiv time"};
inline constexpr triple kWeekCsvLabel{"Сохранить CSV…", "Зберегти CSV…", "Save as CSV…"};
inline constexpr field kWeekCsvButton{18, 430, 170, 28};
inline constexpr int kWeekRowTop = 76, kWeekRowStep = 44, kWeekScaleX = 90, kWeekScaleW = 332;
// Row `i`: its label, the scheduled and the actual bars, and its summary line.
constexpr field weekRowField(int i) {
  return {18, kWeekRowTop + kWeekRowStep * i, 404, 34};
}

// The power state of the window thread.
struct powerState {
  powerLog log;
  powerStatus status;      // as last read
  bool recording = false;  // this run's start is in the log and no exit yet
  instant lastHeartbeat = kNoTime;
};

// The CSV export: UTF-8 with a byte order mark, RFC 4180 (CRLF, quoted where
// needed), one line per outage in Kyiv time with the scheduled minutes that
// overlap it.
std::string outagesCsv(const std::vector<outage>& outages, const powerLog& log, int lang);

}  // namespace kestro
