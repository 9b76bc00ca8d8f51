#pragma once
// Europe/Kyiv, from the tz rules carried inside the program. Every day
// boundary and clock text of the program comes from here, never from the
// machine's own zone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace kestro {

using localTime = std::chrono::local_time<std::chrono::nanoseconds>;

class timeZone {
 public:
  // Reads a TZif file (version 2 or later, with its POSIX footer for the years
  // past the last listed transition). Transitions are expanded up to 2100.
  static std::expected<timeZone, error> fromTzif(std::span<const std::uint8_t> bytes);
  // A zone made of a POSIX TZ rule alone ("EET-2EEST,M3.5.0/3,M10.5.0/4"),
  // expanded from 1970 to 2100.
  static std::expected<timeZone, error> fromPosixRule(std::string_view rule);

  std::chrono::seconds offsetAt(instant t) const;
  localTime toLocal(instant t) const { return localTime{t.time_since_epoch() + offsetAt(t)}; }
  // A wall-clock time in the zone. In the spring gap the offset in force
  // before the change applies (Kyiv's 03:30 on the last Sunday of March is
  // read as 04:30 summer time); in the autumn overlap the later of the two
  // moments is taken.
  instant fromLocal(localTime local) const;

 private:
  struct transition {
    std::int64_t at;  // UTC seconds
    std::int32_t offset;
  };
  std::int32_t initialOffset_ = 0;
  std::vector<transition> transitions_;
  // The offset in force at utc and the range [start, end) over which it holds.
  std::int32_t lookup(std::int64_t utc, std::int64_t* start, std::int64_t* end) const;
  bool extendWithRule(std::string_view rule, int fromYear);
};

// The zone, loaded once on first use.
const timeZone& kyivZone();

// Offset of the machine's own zone at t (only for the Saved time of a snapshot).
std::chrono::seconds machineOffset(instant t);

// RFC 3339 at the given offset, or in UTC with "Z" when useZ. An offset with
// leftover seconds is cut to whole minutes and the clock time follows it, so
// the text always names the exact instant. With `fraction` the fractional
// seconds are written with up to nine digits, trailing zeros dropped.
std::string formatRfc3339(instant t, std::chrono::seconds offset, bool useZ, bool fraction);
// Parses RFC 3339 (fractional seconds optional). The offset is returned too so
// that a value can be written back in the form it was read. Out-of-range
// fields and moments outside the range of `instant` give nullopt.
struct parsedTime {
  instant at;
  std::chrono::seconds offset;
  bool utc;  // written with "Z"
};
std::optional<parsedTime> parseRfc3339(std::string_view text);

}  // namespace kestro
