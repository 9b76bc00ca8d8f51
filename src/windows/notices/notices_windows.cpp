/*
 * Shows tray balloons and keeps the record of those shown. The three notify functions differ only
 * in what they pass to present, which picks one due notice, shows it, and then records and saves
 * it. The changes of lead times store the preferences first and then run the same check, so a
 * reminder that has just become due need not wait for the tick.
 */
#include "notices_windows.hpp"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "custom_times_windows.hpp"
#include "group_picker_windows.hpp"
#include "notices.hpp"
#include "online_update.hpp"
#include "power_windows.hpp"
#include "settings.hpp"
#include "settings_panel_windows.hpp"
#include "storage.hpp"

namespace kestro::win {

namespace {

void present(shell& s, const snapshot* replaced, bool releaseAllowed) {
  // One clock reading serves both the choice and the record, so they agree on the moment.
  const noticeMoment at{clockNow(), s.trayIconShown, replaced, releaseAllowed};
  const auto due = nextNotice(s.app, at);
  if (!due) return;
  // A balloon that did not show is not recorded: a later tick tries again
  // within its window.
  if (!balloon(s, due->text.title, due->text.text,
               due->realtime ? NIF_INFO | NIF_REALTIME : NIF_INFO)) {
    return;
  }
  // noticeClicked later turns this kind and day into the tab to open.
  s.lastNotice = {due->kind, due->day};
  // The record names the store it touched, and just that one is written.
  switch (recordNotice(s.app, *due, at.now)) {
    case noticeSave::store:
      saveNotices(s);
      break;
    case noticeSave::prefs:
      savePrefs(s.app.appPrefs);
      break;
  }
}

// The release check leaves the tick free for its notice.
bool releaseTick(const shell& s) {
  return kestro::onlineTick(s.app.online, s.app.appPrefs.ReleasePolicy, s.widgetVisible,
                            s.modalOpen, clockNow())
      .notify;
}

}  // namespace

void notify(shell& s) {
  present(s, nullptr, releaseTick(s));
}

void notifyReplaced(shell& s, const snapshot& replaced) {
  present(s, &replaced, releaseTick(s));
}

void notifyRelease(shell& s) {
  present(s, nullptr, true);
}

void noticeClicked(shell& s) {
  // The panels close so that the tab can be seen. A notice without a tab leaves them as they are,
  // and the widget still comes up.
  if (const auto tab = clickOf(s.lastNotice, clockNow()).tab) {
    closeGroupPicker(s);
    closeSettings(s);
    closePowerWeek(s);
    s.selectedTab = *tab;
  }
  show(s);
}

void restoreNotices(shell& s) {
  notices& sent = s.app.sentNotices;
  // The legacy file is tried when the current one does not decode. The save at the end writes the
  // pruned record to the current file in either case.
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
  // No value means the changed set was refused, and the stored leads stay as they were.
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
  notify(s);
}

void chooseReturnAlert(shell& s, int index) {
  const std::vector<int> choices = returnAlertChoices(s.app.appPrefs.ReturnAlertMinutes);
  // Only the items the menu showed are commands.
  if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
  s.app.appPrefs.ReturnAlertMinutes = choices[static_cast<std::size_t>(index)];
  savePrefs(s.app.appPrefs);
  invalidate(s);
  notify(s);
}

void toggleNoticeSwitch(shell& s, int index) {
  // The qualified function edits the preferences; they are written when it reports a change.
  if (kestro::toggleNoticeSwitch(s.app.appPrefs, index)) savePrefs(s.app.appPrefs);
}

}  // namespace kestro::win
