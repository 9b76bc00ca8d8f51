#pragma once
// The outage schedule of one region and group: the calendar feed it comes
// from, the snapshot file it is cached in, and its cutting into Kyiv days.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http.hpp"

namespace kestro {

// One outage interval: Start inclusive, End exclusive. StartUtc/EndUtc say
// whether the instant was read from a "Z" value or a Kyiv wall-clock value,
// so that the snapshot file writes it back in the same form.
struct slot {
  instant Start = kNoTime;
  instant End = kNoTime;
  bool Possible = false;
  bool StartUtc = false;
  bool EndUtc = false;
  friend bool operator==(const slot&, const slot&) = default;
};

// The slots of `queue` in `region` from an iCalendar feed: ordered by Start,
// slots of one kind merged where they overlap or touch. Any failure returns
// no slots at all.
[[nodiscard]] std::expected<std::vector<slot>, error> parseCalendar(std::string_view body,
                                                                    std::string_view region,
                                                                    std::string_view queue);

// An iCalendar basic-form date-time: UTC with a trailing "Z", else Kyiv wall
// clock. kNoTime when the value does not have that form.
instant readDate(std::string_view value);

// Kyiv midnight at the start of the Kyiv day containing t.
instant day(instant t);
// The parts of `slots` inside the Kyiv day containing t, input order kept.
std::vector<slot> slotsFor(instant t, const std::vector<slot>& slots);
// "HH:MM — HH:MM" in Kyiv time; an end at the next midnight reads "24:00".
std::string times(const slot& s);
// "< 1 min", "59 min", "1 h", "1 h 05 min" in language `lang`.
std::string minutesLabel(int minutes, int lang);

// The schedule of one region and group and when it was downloaded. An empty
// snapshot (Saved zero) means no schedule is known.
struct snapshot {
  std::string Region;
  std::string Queue;
  instant Saved = kNoTime;
  std::vector<slot> Slots;
  friend bool operator==(const snapshot&, const snapshot&) = default;
};

// The snapshot file's JSON. Decoding is lenient: missing or unreadable fields
// stay empty, slots without readable Start and End are left out, and text
// that is not JSON gives an empty snapshot.
std::string encodeSnapshot(const snapshot& snap);
snapshot decodeSnapshot(std::string_view json);

// "queue-<region>-<group>.json"
std::string cacheName(std::string_view region, std::string_view group);
// The group's page on the schedule service; the feed is at source + "/calendar.ics".
std::string source(std::string_view region, std::string_view group);
// The stored snapshot of a region and group, or an empty one.
snapshot restoreSnapshot(std::string_view region, std::string_view group);

// Downloads, parses and stores the group's feed. HTTP 429, and 503 with
// Retry-After, give an errorKind::throttled error carrying the retry time.
[[nodiscard]] std::expected<snapshot, error> fetch(httpClient& client, const cancelHandle& cancel,
                                                   std::string_view region, std::string_view group);
// The same with a fixed clock reading (tests).
[[nodiscard]] std::expected<snapshot, error> fetch(httpClient& client, const cancelHandle& cancel,
                                                   std::string_view region, std::string_view group,
                                                   instant now);

}  // namespace kestro
