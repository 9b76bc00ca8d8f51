#pragma once
// The one path by which the tray's balloons show: what nextNotice picks is
// shown from the tray icon, recorded only once it showed, and remembered as
// the balloon last shown, whose click the widget answers. The kinds and
// their rules live in notices.hpp.

#include <vector>

#include "schedule.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// The balloon due now, if any: at most one, the first due in the table's
// order. The tick calls it, and so does every change of what the reminders
// hang on (their lead times, the place, the start).
void notify(shell& s);
// Right after a download of this run replaced `replaced`, a schedule of the
// same place: its changes go first; a reminder due now waits for the next tick.
void notifyReplaced(shell& s, const snapshot& replaced);
// Right after the release check or download has something to announce.
void notifyRelease(shell& s);
// NIN_BALLOONUSERCLICK: what a click on the balloon last shown shows.
void noticeClicked(shell& s);
// The record of balloons shown, read once at start (an older store is taken
// over) and written back.
void restoreNotices(shell& s);
void saveNotices(const shell& s);
// The reminders menu's commands: one lead time on or off, and a new set; the
// reminder before power returns (`index` into returnAlertChoices of the
// current lead); switch `index` of noticeSwitches on or off.
void toggleAlertLead(shell& s, int minutes);
void putAlertLeads(shell& s, const std::vector<int>& leads);
void chooseReturnAlert(shell& s, int index);
void toggleNoticeSwitch(shell& s, int index);

}  // namespace kestro::win
