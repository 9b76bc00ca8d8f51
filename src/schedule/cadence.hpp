#pragma once
// The schedule's refresh cycle: when calendar downloads are due and what
// their outcomes change. The Win32 side only arms timers, starts the
// background task and repaints as these functions say.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads.hpp"
#include "error.hpp"
#include "http.hpp"
#include "schedule.hpp"
#include "settings.hpp"

namespace kestro {

// When the next automatic download is due; kNoTime when none is (manual
// refresh only, or no group chosen). A last start later than now counts as now.
instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown);

// "Every 15 min" and its kin in language `lang`.
std::string frequencyLabel(int minutes, int lang);
// " мин" / " хв" / " min" in language `lang`.
std::string shortMinutes(int lang);

// --- Reminder lead times ---------------------------------------------------

// The reminder lead times in brief: "5 / 15 / 60 min", "5 intervals", "Off".
std::string reminderSettingLabel(const std::vector<int>& leads, int lang);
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

// --- Due reminders ----------------------------------------------------------

// Reminders already shown: key -> Unix seconds when shown.
using notices = std::map<std::string, std::int64_t>;
inline constexpr std::string_view kNoticesFile = "outage-notices-v2.json";
inline constexpr std::string_view kLegacyNoticesFile = "outage-notices-v1.json";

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
// Drops reminders shown more than 72 hours before now.
void prune(notices& sent, instant now);
// Gives each three-part key of the older store a copy with the older single
// lead time appended.
void migrateLegacy(notices& sent, int legacyLead);
// The store's file: one JSON object of whole numbers. nullopt when the text is
// not a JSON object; members that are not whole numbers are left out.
std::optional<notices> decodeNotices(std::string_view bytes);
std::string encodeNotices(const notices& sent);
// The balloon: title, and place, group, the time to the outage and its times.
struct balloonText {
  std::string title, text;
};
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
// The balloon: "Schedule changed", the place and group, then the day lines.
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

// The outcome of one calendar download.
struct result {
  std::uint64_t ticket = 0;
  snapshot snap;  // empty on failure
  std::optional<error> err;
};

// Capacity of the queue of calendar download results.
inline constexpr std::size_t kScheduleResultsCapacity = 32;

// The schedule state of the window thread.
struct scheduleState {
  snapshot currentSnapshot;
  bool fetching = false;
  bool fetchFailed = false;
  downloadTicket download;
  instant lastFetchStart = kNoTime;
  instant throttledUntil = kNoTime;
  // currentSnapshot came from a download of this run for the current place,
  // not from the cache: only then is a new download compared with it.
  bool downloaded = false;
};

// What the poll timer should be armed for: nothing while a download runs or
// when no download is due, else the time to the next one, cut to 1 ms..1 h.
[[nodiscard]] std::optional<std::chrono::milliseconds> pollDelay(const scheduleState& state,
                                                                 instant now, int refreshMinutes,
                                                                 bool groupKnown);

enum class onPollAction {
  none,     // no timer: nothing is due or a download runs
  rearm,    // the one-hour cut fired early: arm the timer again
  refresh,  // start a download
};
onPollAction onPoll(const scheduleState& state, instant now, int refreshMinutes, bool groupKnown);

// Everything a download task needs; it touches nothing else.
struct fetchJob {
  cancelHandle cancel;
  std::string region;
  std::string group;
  std::uint64_t ticket = 0;
};

// Starts a download when allowed: a group is chosen, none is running and the
// server's retry time has passed (manual refreshes included). Marks the state
// as fetching with a new ticket and cancel handle and returns the job to run.
[[nodiscard]] std::optional<fetchJob> beginRefresh(scheduleState& state, instant now,
                                                   std::string_view region, std::string_view group);

// The body of the background task: downloads and gives exactly one result.
result runFetchJob(httpClient& client, const fetchJob& job);

// beginRefresh, then the job on a task of `channel`, whose result goes to
// `onResult`. True when a download was begun: the caller then stops the poll
// timer and repaints. Should no task start, `onResult` has already had the
// failure.
bool startRefresh(scheduleState& state, downloadChannel<result>& channel,
                  std::shared_ptr<httpClient> client, instant now, std::string_view region,
                  std::string_view group, downloadChannel<result>::handler onResult);

// Takes a finished download's result. False when its ticket is stale: the
// result is dropped and nothing changed. True when applied; the caller then
// re-arms the poll timer, repaints and checks for due reminders.
[[nodiscard]] bool acceptResult(scheduleState& state, result r);

// A new place (settlement or group), also at start: any running download's
// result becomes stale and the restored snapshot is shown. The server's retry
// time is kept. The caller then re-arms the poll timer and repaints.
void changeLocation(scheduleState& state, snapshot restored);

}  // namespace kestro
