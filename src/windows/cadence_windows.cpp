#include "cadence_windows.hpp"

#include <windows.h>

#include "cadence.hpp"
#include "schedule.hpp"

namespace kestro::win {

namespace {

bool groupKnown(const shell& s) {
  return !s.app.currentQueue.empty();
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
  const HWND window = s.mainWindow;
  const bool begun = startRefresh(s.app.schedule, s.app.scheduleResults, s.scheduleClient,
                                  clockNow(), s.app.region(), s.app.currentQueue,
                                  [window] { PostMessageW(window, kMsgScheduleResult, 0, 0); });
  if (!begun) return;
  stopPoll(s);
  // A download that could not start has already ended as a failure.
  if (!s.app.schedule.fetching) setPoll(s);
  invalidate(s);
}

void takeScheduleResult(shell& s) {
  auto taken = s.app.scheduleResults.tryTake();
  if (!taken || !acceptResult(s.app.schedule, std::move(*taken))) return;
  setPoll(s);
  invalidate(s);
}

void reloadSchedule(shell& s) {
  changeLocation(s.app.schedule, restoreSnapshot(s.app.region(), s.app.currentQueue));
  setPoll(s);
  invalidate(s);
}

// Reminders arrive with their own feature.
void notifyUpcoming(shell&) {}
void toggleAlertLead(shell&, int) {}

void putAlertLeads(shell& s, const std::vector<int>& leads) {
  setAlertLeads(s.app.appPrefs, leads);
  savePrefs(s.app.appPrefs);
  invalidate(s);
  notifyUpcoming(s);
}

}  // namespace kestro::win
