#pragma once
// The Win32 side of the schedule's refresh cycle: the poll timer, the
// background download and the hand-over of its result to the window thread.
// The decisions themselves live in cadence.hpp.

#include "shell_windows.hpp"

namespace kestro::win {

void stopPoll(shell& s);
// Arms the poll timer for the next automatic download, if one is due.
void setPoll(shell& s);
// Timer 2.
void onPoll(shell& s);
// Starts a download of the current place's schedule when allowed.
void refresh(shell& s);
// A new settlement or group: the running download is given up and the cached
// schedule of the new place is shown.
void reloadSchedule(shell& s);

}  // namespace kestro::win
