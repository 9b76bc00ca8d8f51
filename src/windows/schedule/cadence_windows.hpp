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
// and records it so that it never shows twice: the one before an outage
// first, else the one before power returns.
void notifyUpcoming(shell& s);
// A click on one of the program's balloons: the widget, on the day whose
// change the balloon announced.
void balloonClicked(shell& s);
// The record of reminders shown, read once at start (an older store is
// taken over) and written back.
void restoreNotices(shell& s);
void saveNotices(const shell& s);
// The reminders menu's commands: one lead time on or off, and a new set.
void toggleAlertLead(shell& s, int minutes);
void putAlertLeads(shell& s, const std::vector<int>& leads);
// The reminders menu's other commands: the reminder before power returns
// (`index` into returnAlertChoices of the current lead) and the notice of
// schedule changes on or off.
void chooseReturnAlert(shell& s, int index);
void toggleChangeNotices(shell& s);
// A new settlement or group: the running download is given up and the cached
// schedule of the new place is shown.
void reloadSchedule(shell& s);

}  // namespace kestro::win
