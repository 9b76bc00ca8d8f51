#pragma once
// The PC's battery set against the schedule: how long the charge lasts and
// whether it lasts until the power is due back. Pure: every input is a
// parameter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display.hpp"
#include "notice_store.hpp"
#include "schedule.hpp"
#include "time.hpp"

namespace kestro {

// The battery line under the headline card: a small battery, then the title
// and, below it, the detail.
inline constexpr field kBatteryLine{20, 231, 402, 25};

// What the system says about the power source.
struct powerStatus {
  bool battery = false;           // running on battery (else mains)
  int percent = -1;               // 0..100; -1 unknown
  std::int64_t secondsLeft = -1;  // the system's estimate; -1 unknown
  friend bool operator==(const powerStatus&, const powerStatus&) = default;
};

struct batteryView {
  std::optional<instant> end;        // the scheduled return of power
  std::optional<std::int64_t> left;  // seconds of charge left
  std::optional<bool> lasts;         // the charge lasts until `end`
  std::string title;                 // "On battery · 64%"
  std::string detail;                // "Battery for 45 min · not enough until 18:00"
  std::optional<std::string> key;    // the warning's key in the reminders shown
  bool warn = false;                 // a warning is due and was not shown yet
};

// The scheduled return of power at `now`: the end of the outage going on,
// slots of either kind that touch or overlap counted as one. Nullopt when
// no slot holds now.
std::optional<instant> scheduledReturn(instant now, const snapshot& snap);

// The battery line at `now`. `percent` and `secondsLeft` are negative when
// unknown; `failed` says the last download failed. The schedule counts only
// when it is trusted as the headline trusts it.
batteryView batteryOutlook(instant now, int percent, std::int64_t secondsLeft, bool failed,
                           const notices& sent, const snapshot& snap, int lang);

// The text with its first letter in upper case (Latin and Cyrillic).
std::string withCapital(std::string text);

}  // namespace kestro
