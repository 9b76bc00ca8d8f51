#pragma once
// Europe/Kyiv, from the tz rules carried inside the program. Every day
// boundary and clock text of the program comes from here, never from the
// machine's own zone.

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "time.hpp"

namespace kestro {

using localTime = std::chrono::local_time<std::chrono::nanoseconds>;

class timeZone {
 public:
  // Reads a TZif file (version 2 or later, with its POSIX footer for the years
  // past the last listed transition). Transitions are expanded up to 2100.
  [[nodiscard]] static std::expected<timeZone, error> fromTzif(std::span<const std::uint8_t> bytes);
  // A zone made of a POSIX TZ rule alone ("EET-2EEST,M3.5.0/3,M10.5.0/4"),
  // expanded from 1970 to 2100.
  [[nodiscard]] static std::expected<timeZone, error> fromPosixRule(std::string_view rule);

  std::chrono::seconds offsetAt(instant t) const;
  // The wall clock at t; held at the ends of the range of localTime.
  localTime toLocal(instant t) const;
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

// The Kyiv wall clock at t in whole seconds; whole seconds keep day
// arithmetic clear of overflow at the ends of the range.
std::chrono::local_seconds kyivClock(instant t);
// The Kyiv calendar day containing t.
std::chrono::local_days kyivDate(instant t);
// "HH:MM" of the Kyiv wall clock; midnight reads "00:00".
std::string kyivClockText(instant t);

}  // namespace kestro
