#pragma once
// The schedule's refresh cycle: when calendar downloads are due and what
// their outcomes change. The Win32 side only arms timers, starts the
// background task and repaints as these functions say.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads.hpp"
#include "error.hpp"
#include "http.hpp"
#include "schedule.hpp"

namespace kestro {

// When the next automatic download is due; kNoTime when none is (manual
// refresh only, or no group chosen). A last start later than now counts as now.
instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown);

// "Every 15 min" and its kin in language `lang`.
std::string frequencyLabel(int minutes, int lang);
// " мин" / " хв" / " min" in language `lang`.
std::string shortMinutes(int lang);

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
