#pragma once
// The tray's balloons: every kind is one row of one table (notices.cpp), with
// its due rule, the keys that mark it shown, its texts and what a click on it
// shows. The rules of each kind are here too: the reminders before an outage
// and before power returns with their lead times, the notice of a changed
// schedule, and the texts of the battery warning. The Win32 side shows what
// nextNotice picks, records it and routes its click.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.hpp"
#include "battery.hpp"
#include "error.hpp"
#include "incidents.hpp"
#include "notice_store.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

// --- Reminder lead times ---------------------------------------------------

// The reminders in brief: the lead times ("5 / 15 / 60 min", "5 intervals")
// and, when it is on, the reminder before power returns ("power back 10 min");
// "Off" when neither is.
std::string reminderSettingLabel(const std::vector<int>& leads, int returnMinutes, int lang);
// Lead times typed by the user: numbers separated by white space, "," or
// ";"; an empty text turns reminders off. Errors: "invalid reminder count",
// "invalid number", "invalid reminder duration".
[[nodiscard]] std::expected<std::vector<int>, error> readAlertLeads(std::string_view text);
// The lead times the reminders menu offers: the presets and the current
// leads, ascending.
std::vector<int> alertMenuChoices(const std::vector<int>& leads);
// "За 15 мин" / "За 15 хв" / "15 min before"; 0 gives the "off" label.
std::string warningLabel(int minutes, int lang);
// Sets the lead times in normal form and keeps the older single lead time
// in step with them.
void setAlertLeads(prefs& p, const std::vector<int>& leads);
// The leads, in normal form, with `minutes` turned off when on, or on when
// off; nullopt when that would be a thirteenth lead.
std::optional<std::vector<int>> toggledAlertLeads(const std::vector<int>& leads, int minutes);

// --- The reminder before an outage ------------------------------------------

// "region/group/<Unix seconds of the slot's start, whole minutes>"
std::string alertKey(instant slotStart, const snapshot& snap);
// alertKey + "/" + lead minutes.
std::string perLeadKey(instant slotStart, int lead, const snapshot& snap);

struct noticeStart {
  slot s;
  std::string key;
  int lead = 0;          // minutes
  instant at = kNoTime;  // the slot's start less the lead
};
// The reminder due now, if any: for a trusted schedule (downloaded without
// failure, saved no more than 70 minutes from now), the definite outage still
// ahead whose smallest reached lead was reached less than two minutes ago and
// has not been shown yet; the earliest start wins.
std::optional<noticeStart> dueNotice(instant now, const std::vector<int>& leads, bool failed,
                                     const notices& sent, const snapshot& snap);
// A balloon's title and text.
struct balloonText {
  std::string title, text;
};
// The place, group, the time to the outage and its times.
balloonText reminderBalloon(std::string_view place, std::string_view group, const slot& s,
                            instant now, int lang);

// --- Changes of the published schedule ----------------------------------------

// One Kyiv day whose remaining outages differ between two downloads.
struct dayChange {
  int tab = 0;                             // 0 today, 1 tomorrow
  instant day = kNoTime;                   // its Kyiv midnight
  std::string date;                        // YYYY-MM-DD
  std::string key;                         // region/group/date/changed/<after labels>
  std::vector<std::string> before, after;  // interval-list labels, cut to the day
};
// The days among today and tomorrow (Kyiv) whose outages still to come differ
// from `old` to `fresh`, both downloads of one place, and whose key is not
// in `sent`. A day the older schedule could not have held yet is not
// compared; changes to what is over already, or by less than a minute, are
// no change.
std::vector<dayChange> scheduleChange(const snapshot& old, const snapshot& fresh, instant now,
                                      const notices& sent);
// "Today: 08:00 — 12:00, 16:00 — 20:00", one line per day, joined by "\n".
std::string changeLines(const std::vector<dayChange>& days, int lang);
// "Schedule changed", the place and group, then the day lines.
balloonText changeBalloon(std::string_view place, std::string_view group,
                          const std::vector<dayChange>& days, int lang);

// --- The reminder before power returns ------------------------------------------

// The return-reminder lead times the menu offers; 0 is off.
inline constexpr std::array<int, 6> kReturnAlertPresets = {0, 5, 10, 15, 30, 60};
// The presets and, when it is none of them, the current lead, ascending.
std::vector<int> returnAlertChoices(int current);
// "region/group/<Unix seconds of the slot's end, whole minutes>/return/<minutes>"
std::string returnKey(instant slotEnd, int minutes, const snapshot& snap);

struct returnNotice {
  slot s;
  std::string key;
  instant at = kNoTime;  // the slot's end less the lead
};
// The return reminder due now, if any: for a trusted schedule, the definite
// outage going on whose end, less `minutes`, was reached less than two
// minutes ago (and not before the outage began), not shown yet; the earliest
// end wins.
std::optional<returnNotice> dueReturn(instant now, int minutes, bool failed, const notices& sent,
                                      const snapshot& snap);
balloonText returnBalloon(std::string_view place, std::string_view group, const slot& s,
                          instant now, int lang);

// --- The battery warning ----------------------------------------------------------

// "Battery may run out", the place and group, then the battery line's detail.
balloonText batteryBalloon(std::string_view place, std::string_view group, const batteryView& view,
                           int lang);

// --- Emergency outages reported ------------------------------------------------------

// "<Region>/incident/<URL>": one report announced.
std::string incidentKey(const incidentData& data, const incidentNotice& notice);
// `text` cut to a balloon field of `capacity` UTF-16 units, the last kept
// for its terminating zero, never inside a character.
std::string fitBalloonField(std::string_view text, std::size_t capacity);
inline constexpr std::size_t kBalloonTitleUnits = 64;
inline constexpr std::size_t kBalloonTextUnits = 256;

struct incidentDue {
  std::vector<std::string> keys;  // in the order of the data's reports
  balloonText text;               // cut to the balloon's fields
};
// The emergencies going on now (`active`) that no balloon has announced, in
// one balloon: the settlement, the newest report's text (the first listed
// of equal times) and how many more there are.
std::optional<incidentDue> dueIncident(const incidentData& data, instant now, const notices& sent,
                                       std::string_view place, int lang);

// --- One table of kinds -----------------------------------------------------------

enum class noticeKind { none, scheduleChange, outage, powerBack, battery, release, emergency };

// What the moment adds to the application's state.
struct noticeMoment {
  instant now = kNoTime;
  bool trayIconShown = false;
  // The schedule a download of this run for the same place has just
  // replaced: only then are its changes due.
  const snapshot* replaced = nullptr;
  // The release check lets its notice show now: a tick it leaves free, or
  // the outcome of a check or download.
  bool releaseAllowed = false;
};

// A balloon due now.
struct noticeDue {
  noticeKind kind = noticeKind::none;
  balloonText text;
  // What marks it shown: keys of the store, or for the release its version.
  std::vector<std::string> keys;
  instant day = kNoTime;  // a change's first day, whose tab its click opens
  bool realtime = true;   // dropped, not queued, when it cannot show now
};

// The one balloon to show now, if any: the first due in the table's order.
// None without the tray icon; none about a schedule that is not the current
// place's (the one on show may still be the previous place's).
std::optional<noticeDue> nextNotice(const appState& app, const noticeMoment& at);

// The kinds with a switch of their own in the reminders menu, in the table's
// order: the preference that turns each on and its item's text.
struct noticeSwitch {
  noticeKind kind = noticeKind::none;
  bool prefs::*on = nullptr;
  triple label;
};
std::vector<noticeSwitch> noticeSwitches();
// The menu ids kept for them, one per switch from the first.
inline constexpr int kMaxNoticeSwitches = 30;
// Turns switch `index` of noticeSwitches over; false when there is none.
[[nodiscard]] bool toggleNoticeSwitch(prefs& p, int index);

// What a shown balloon leaves behind; the caller saves the file named.
enum class noticeSave { store, prefs };
noticeSave recordNotice(appState& app, const noticeDue& due, instant now);

// The balloon last shown, whose click the widget answers.
struct shownNotice {
  noticeKind kind = noticeKind::none;
  instant day = kNoTime;
};

// A click on the balloon last shown: the widget, and for a change of today or
// tomorrow its day's tab, uncovered by any panel over it. A change announced
// for tomorrow is today's after midnight; one of a day gone by leaves the
// widget as it is. An emergency's shows the other outages' tab.
struct noticeClick {
  std::optional<int> tab;
};
noticeClick clickOf(const shownNotice& last, instant now);

}  // namespace kestro
