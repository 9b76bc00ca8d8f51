#include "cadence_windows.hpp"

#include <windows.h>

#include <optional>
#include <utility>

#include "cadence.hpp"
#include "notices_windows.hpp"
#include "power_windows.hpp"
#include "schedule.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

namespace {

bool groupKnown(const shell& s) {
  return !s.app.currentQueue.empty();
}

void scheduleResult(shell& s, result r) {
  // Only a schedule downloaded in this run is compared: the cache at start
  // or after a change of place would announce what the user has seen.
  std::optional<snapshot> old;
  if (s.app.schedule.downloaded) old = s.app.schedule.currentSnapshot;
  if (!acceptResult(s.app.schedule, std::move(r))) return;
  keepScheduleDays(s);
  setPoll(s);
  invalidate(s);
  if (old) {
    notifyReplaced(s, *old);
  } else {
    notify(s);
  }
}

}  // namespace

void stopPoll(shell& s) {
  if (s.mainWindow) KillTimer(s.mainWindow, kPollTimer);
}

void setPoll(shell& s) {
  stopPoll(s);
  if (!s.mainWindow) return;
  const auto delay =
      pollDelay(s.app.schedule, clockNow(), s.app.appPrefs.RefreshMinutes, groupKnown(s));
  if (delay) SetTimer(s.mainWindow, kPollTimer, static_cast<UINT>(delay->count()), nullptr);
}

void onPoll(shell& s) {
  stopPoll(s);
  switch (
      kestro::onPoll(s.app.schedule, clockNow(), s.app.appPrefs.RefreshMinutes, groupKnown(s))) {
    case onPollAction::none:
      break;
    case onPollAction::rearm:
      setPoll(s);
      break;
    case onPollAction::refresh:
      refresh(s);
      break;
  }
}

void refresh(shell& s) {
  const bool begun = startRefresh(s.app.schedule, s.app.scheduleDownloads, s.scheduleClient,
                                  clockNow(), s.app.region(), s.app.currentQueue,
                                  [&s](result r) { scheduleResult(s, std::move(r)); });
  if (!begun) return;
  stopPoll(s);
  // A download that could not start has already ended as a failure.
  if (!s.app.schedule.fetching) setPoll(s);
  invalidate(s);
}

void reloadSchedule(shell& s) {
  changeLocation(s.app.schedule, restoreSnapshot(s.app.region(), s.app.currentQueue));
  setPoll(s);
  invalidate(s);
}

}  // namespace kestro::win
