#pragma once
// Absolute moments and their text forms: RFC 3339 and the three HTTP date
// forms. All arithmetic here holds at the ends of the range instead of
// wrapping, so that a far-fetched date from a file or a server can never turn
// into one in another century.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestro {

using instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// "No time": a record's unset moment. It lies below every real instant, so
// that no date from a file or a feed (1970-01-01 included) can be mistaken
// for it.
inline constexpr instant kNoTime = instant::min();
inline constexpr instant kEarliest = kNoTime + std::chrono::nanoseconds{1};
inline constexpr instant kLatest = instant::max();

inline bool isZero(instant t) {
  return t == kNoTime;
}

// The whole second that holds t (rounded down) and the nanoseconds past it.
// Done on the count: std::chrono's floor would overflow in the first second
// of the range, whose whole second lies below what nanoseconds can hold.
struct splitTime {
  std::chrono::sys_seconds whole;
  std::chrono::nanoseconds rest;
};
splitTime splitSeconds(instant t);

// t + d, held to [kEarliest, kLatest].
instant addClamped(instant t, std::chrono::nanoseconds d);
// A moment given in seconds as an instant, held to [kEarliest, kLatest].
instant clampToInstant(std::chrono::sys_seconds t);
// The same, or nullopt when it lies outside that range.
[[nodiscard]] std::optional<instant> toInstant(std::chrono::sys_seconds t);

// The system clock.
instant clockNow();

// Offset of the machine's own zone at t (only for the Saved time of a snapshot).
std::chrono::seconds machineOffset(instant t);

// RFC 3339 at the given offset, or in UTC with "Z" when useZ. An offset with
// leftover seconds is cut to whole minutes and the clock time follows it, so
// the text always names the exact instant. With `fraction` the fractional
// seconds are written with up to nine digits, trailing zeros dropped.
std::string formatRfc3339(instant t, std::chrono::seconds offset, bool useZ, bool fraction);

// Parses RFC 3339 (fractional seconds optional). The offset is returned too so
// that a value can be written back in the form it was read. Out-of-range
// fields and moments outside [kEarliest, kLatest] give nullopt.
struct parsedTime {
  instant at;
  std::chrono::seconds offset;
  bool utc;  // written with "Z"
};
[[nodiscard]] std::optional<parsedTime> parseRfc3339(std::string_view text);

// One of the three HTTP date forms (IMF fixdate, RFC 850, asctime), in
// seconds; nullopt when none reads the text. `now` places the two-digit
// years of RFC 850 in a century.
[[nodiscard]] std::optional<std::chrono::sys_seconds> readHttpDate(std::string_view text,
                                                                   instant now);

// The moment a Retry-After value allows the next request: delta seconds or
// an HTTP date. Anything unreadable, and any moment not after now, gives
// now + 120 s. Dates past the range of `instant` give kLatest.
instant retryAt(std::string_view value, instant now);

}  // namespace kestro
