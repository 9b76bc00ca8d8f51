#include "cadence_windows.hpp"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "cadence.hpp"
#include "headline.hpp"
#include "power_windows.hpp"
#include "reminders_windows.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "settings_panel_windows.hpp"
#include "shell_windows.hpp"
#include "storage.hpp"

namespace kestro::win {

namespace {

bool groupKnown(const shell& s) {
  return !s.app.currentQueue.empty();
}

// The snapshot on show may still be the previous place's.
bool ofCurrentPlace(const shell& s, const snapshot& snap) {
  return snap.Region == s.app.region() && snap.Queue == s.app.currentQueue;
}

std::string_view placeName(const shell& s) {
  return name(city(s.app.appPrefs.City), s.app.lang());
}

// Records a balloon that was shown, and saves the record at once.
void recordNotice(shell& s, const std::string& key, instant now) {
  s.app.sentNotices[key] = splitSeconds(now).whole.time_since_epoch().count();
}
void settleNotices(shell& s, instant now) {
  prune(s.app.sentNotices, now);
  saveNotices(s);
}

// After a download that replaced `old`, a schedule of this run for the same
// place: the balloon for the days that changed, if any. True when one showed.
bool notifyChange(shell& s, const snapshot& old) {
  const snapshot& fresh = s.app.schedule.currentSnapshot;
  if (!s.app.appPrefs.ChangeNotices || !s.trayIconShown || !ofCurrentPlace(s, fresh)) return false;
  const instant now = clockNow();
  const std::vector<dayChange> days = scheduleChange(old, fresh, now, s.app.sentNotices);
  if (days.empty()) return false;
  const balloonText text = changeBalloon(placeName(s), s.app.currentQueue, days, s.app.lang());
  if (!balloon(s, text.title, text.text, NIF_INFO | NIF_REALTIME)) return false;
  s.balloonDay = days.front().day;
  for (const dayChange& d : days) recordNotice(s, d.key, now);
  settleNotices(s, now);
  return true;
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
  // A reminder due now waits for the next tick rather than replace the
  // change's balloon at once; its window is two minutes.
  if (old && !s.app.schedule.fetchFailed && notifyChange(s, *old)) return;
  notifyUpcoming(s);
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

void notifyUpcoming(shell& s) {
  const instant now = clockNow();
  const snapshot& snap = s.app.schedule.currentSnapshot;
  const bool failed = s.app.schedule.fetchFailed;
  if (!s.trayIconShown || !ofCurrentPlace(s, snap)) return;
  const int lang = s.app.lang();

  // When both are due, the outage's reminder goes first; the other follows
  // on a later tick within its own two minutes.
  std::string key;
  balloonText text;
  if (const auto due = dueNotice(now, s.app.appPrefs.AlertLeads, failed, s.app.sentNotices, snap)) {
    key = due->key;
    text = reminderBalloon(placeName(s), s.app.currentQueue, due->s, now, lang);
  } else if (const auto back = dueReturn(now, s.app.appPrefs.ReturnAlertMinutes, failed,
                                         s.app.sentNotices, snap)) {
    key = back->key;
    text = returnBalloon(placeName(s), s.app.currentQueue, back->s, now, lang);
  } else {
    return;
  }
  // A balloon that did not show is not recorded: the next tick in its
  // two-minute window tries again.
  if (!balloon(s, text.title, text.text, NIF_INFO | NIF_REALTIME)) return;
  s.balloonDay = kNoTime;
  recordNotice(s, key, now);
  settleNotices(s, now);
}

void balloonClicked(shell& s) {
  // A change announced for tomorrow is today's after midnight; one of a day
  // gone by leaves the tab as it is.
  const instant now = clockNow();
  for (const int tab : {0, 1}) {
    if (!isZero(s.balloonDay) && s.balloonDay == shownDay(now, tab)) {
      closeSettings(s);
      s.selectedTab = tab;
    }
  }
  show(s);
}

void restoreNotices(shell& s) {
  notices& sent = s.app.sentNotices;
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
  notifyUpcoming(s);
}

void chooseReturnAlert(shell& s, int index) {
  const std::vector<int> choices = returnAlertChoices(s.app.appPrefs.ReturnAlertMinutes);
  // Only the items the menu showed are commands.
  if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
  s.app.appPrefs.ReturnAlertMinutes = choices[static_cast<std::size_t>(index)];
  savePrefs(s.app.appPrefs);
  invalidate(s);
  notifyUpcoming(s);
}

void toggleChangeNotices(shell& s) {
  s.app.appPrefs.ChangeNotices = !s.app.appPrefs.ChangeNotices;
  savePrefs(s.app.appPrefs);
}

}  // namespace kestro::win
