/*
 * Runs the schedule's poll timer as a one-shot: a tick stops it, then kestro::onPoll decides
 * whether to arm it again, download or do nothing. A download's result comes back through
 * scheduleResult, which arms the timer, repaints and looks for a due reminder. Reminders already
 * shown are kept in s.app.sentNotices and saved to a file, so they must be restored before the
 * first check.
 */
#include "cadence_windows.hpp"

#include <windows.h>

#include <shellapi.h>

#include <iterator>
#include <utility>

#include "cadence.hpp"
#include "power_windows.hpp"
#include "reminders_windows.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"
#include "storage.hpp"

namespace kestro::win {

namespace {

bool groupKnown(const shell& s) {
  return !s.app.currentQueue.empty();
}

// A result that acceptResult turns down ends here, with no new timer, repaint or reminder.
void scheduleResult(shell& s, result r) {
  if (!acceptResult(s.app.schedule, std::move(r))) return;
  keepScheduleDays(s);
  setPoll(s);
  invalidate(s);
  notifyUpcoming(s);
}

}  // namespace

void stopPoll(shell& s) {
  if (s.mainWindow) KillTimer(s.mainWindow, kPollTimer);
}

void setPoll(shell& s) {
  // Stopping first matters when pollDelay gives no delay: an earlier timer would otherwise go on
  // ticking.
  stopPoll(s);
  if (!s.mainWindow) return;
  const auto delay =
      pollDelay(s.app.schedule, clockNow(), s.app.appPrefs.RefreshMinutes, groupKnown(s));
  if (delay) SetTimer(s.mainWindow, kPollTimer, static_cast<UINT>(delay->count()), nullptr);
}

void onPoll(shell& s) {
  // A Win32 timer repeats until it is killed, so without this a tick answered with none would come
  // again.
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
  // While the download runs the timer stays off; scheduleResult arms it again.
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

void notifyUpcoming(shell& s) {
  const instant now = clockNow();
  const snapshot& snap = s.app.schedule.currentSnapshot;
  const auto due = dueNotice(now, s.app.appPrefs.AlertLeads, s.app.schedule.fetchFailed,
                             s.app.sentNotices, snap);
  if (!due || !s.trayIconShown) return;
  // The snapshot on show may still be the previous place's.
  if (snap.Region != s.app.region() || snap.Queue != s.app.currentQueue) return;

  const int lang = s.app.lang();
  const balloonText text =
      reminderBalloon(name(city(s.app.appPrefs.City), lang), s.app.currentQueue, due->s, now, lang);
  // A balloon that did not show is not recorded: the next tick in its
  // two-minute window tries again.
  if (!balloon(s, text.title, text.text, NIF_INFO | NIF_REALTIME)) return;
  s.app.sentNotices[due->key] = splitSeconds(now).whole.time_since_epoch().count();
  prune(s.app.sentNotices, now);
  saveNotices(s);
}

void restoreNotices(shell& s) {
  notices& sent = s.app.sentNotices;
  // The legacy file is read only when the current one does not decode. If neither does, the record
  // stays as it was and is still pruned and saved.
  if (auto current = decodeNotices(restore(kNoticesFile))) {
    sent = std::move(*current);
  } else if (auto legacy = decodeNotices(restore(kLegacyNoticesFile))) {
    sent = std::move(*legacy);
    migrateLegacy(sent, s.app.appPrefs.AlertMinutes);
  }
  prune(sent, clockNow());
  saveNotices(s);
}

void saveNotices(const shell& s) {
  persist(kNoticesFile, encodeNotices(s.app.sentNotices));
}

void toggleAlertLead(shell& s, int minutes) {
  const auto leads = toggledAlertLeads(s.app.appPrefs.AlertLeads, minutes);
  // No value means the change was refused, and the stored lead times stay as they were.
  if (!leads) {
    alertInputError(s, s.mainWindow);
    return;
  }
  putAlertLeads(s, *leads);
}

void putAlertLeads(shell& s, const std::vector<int>& leads) {
  setAlertLeads(s.app.appPrefs, leads);
  savePrefs(s.app.appPrefs);
  invalidate(s);
  // A lead time just added may already be due, so the check is made at once.
  notifyUpcoming(s);
}

}  // namespace kestro::win
