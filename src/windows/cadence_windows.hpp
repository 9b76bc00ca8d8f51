#pragma once
// The Win32 side of the schedule's refresh cycle: the poll timer, the
// background download and the hand-over of its result to the window thread.
// The decisions themselves live in cadence.hpp.

#include <string_view>
#include <vector>

#include "shell_windows.hpp"

namespace kestro::win {

void stopPoll(shell& s);
// Arms the poll timer for the next automatic download, if one is due.
void setPoll(shell& s);
// Timer 2.
void onPoll(shell& s);
// Starts a download of the current place's schedule when allowed.
void refresh(shell& s);
// Shows the reminder that is due now, if any, as a balloon of the tray icon,
// and records it so that it never shows twice.
void notifyUpcoming(shell& s);
// The record of reminders shown, read once at start (an older store is
// taken over) and written back.
void restoreNotices(shell& s);
void saveNotices(const shell& s);
// The reminders menu's commands: one lead time on or off, and a new set.
void toggleAlertLead(shell& s, int minutes);
void putAlertLeads(shell& s, const std::vector<int>& leads);
// A new settlement or group: the running download is given up and the cached
// schedule of the new place is shown.
void reloadSchedule(shell& s);

}  // namespace kestro::win
