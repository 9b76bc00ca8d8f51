#pragma once
// What the widget says about the power supply at an instant (the headline
// card and the tray) and the other texts and positions of the main panel
// that follow from the schedule and the clock. Pure: every input is a parameter.

#include <string>
#include <string_view>
#include <vector>

#include "schedule.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

enum headlineKind : int {
  kKindNeutral = 0,   // accent
  kKindOutage = 1,    // an outage now
  kKindPowerOn = 2,   // power on: an outage later today or none left
  kKindPossible = 3,  // a possible outage now or next
};

struct headlineText {
  std::string label;   // upper-case card heading
  std::string state;   // short state word for the tray tooltip
  std::string title;   // the card's large line
  std::string detail;  // the line below it
  int kind = kKindNeutral;
  // Whole minutes to the end of the outage going on now, or to the start of
  // the next one today, as the detail counts them; −1 when neither is told.
  int countdown = -1;
  friend bool operator==(const headlineText&, const headlineText&) = default;
};

// `group` is the chosen group ("" for none), `fetching` and `fetchFailed` the
// state of the schedule download.
headlineText headline(std::string_view group, const snapshot& snap, bool fetching, bool fetchFailed,
                      int lang, instant now);

// The countdown as the tray icon writes it: minutes below an hour ("45"),
// whole hours below ten ("3ч", "3г", "3h"), else nothing.
std::string iconText(const headlineText& h, int lang);

// The Kyiv day shown on tab 0 (today) or 1 (tomorrow): its midnight.
instant shownDay(instant now, int tab);
// The first moment after `t` at which what the panel shows can change by
// itself: the next whole minute (the countdowns and labels show minutes),
// or a slot's start or end before it. A panel painted at `t` needs no new
// paint before then.
instant nextChange(instant t, const std::vector<slot>& slots);
// The timeline's width, the scale timelineX measures in; a shorter track
// scales it to its own width.
inline constexpr int kTimelineWidth = 404;
// The x offset (0..kTimelineWidth) of t on the timeline of the day starting
// at `day`; an instant on another day (the midnight ending it) is the right end.
int timelineX(instant t, instant day);

// "Today 15.12", "Tomorrow 16.12", "Other outages" for tabs 0, 1, 2.
std::string tabLabel(int tab, instant now, int lang);
// "Group 3.1"; "?" when no group is chosen.
std::string groupButtonLabel(std::string_view group, int lang);
// An interval row: "08:00 — 12:00", "?  " in front of a possible one.
std::string intervalLabel(const slot& s);
// Its length in whole minutes, as minutesLabel writes it.
std::string intervalDuration(const slot& s, int lang);
// The line replacing the rows past the fourth: "2 more · see Schedule ↗".
std::string moreIntervalsLine(int more, int lang);
// The footer: the source with the time the schedule was saved (or the zone
// when none is), then the refresh mode, then "  ▾".
// A schedule is trusted when its last download worked and is at most 70
// minutes old.
bool scheduleTrusted(instant saved, bool fetchFailed, instant now);

std::string footerStatus(instant saved, int refreshMinutes, int lang);

// Fixed texts of the main panel.
inline constexpr std::string_view kBrandTitle = "КЕСТРО";
inline constexpr triple kNoSlotsTitle{"Нет опубликованных интервалов",
                                      "Немає опублікованих інтервалів", "No published time slots"};
inline constexpr triple kNoSlotsDetail{"Это не значит, что свет точно будет.",
                                       "Це не означає, що світло точно буде.",
                                       "This does not mean the power will be on."};
inline constexpr triple kScheduleLink{"График ↗", "Графік ↗", "Schedule ↗"};
inline constexpr triple kRegionLink{"Регион ↗", "Регіон ↗", "Region ↗"};

}  // namespace kestro
