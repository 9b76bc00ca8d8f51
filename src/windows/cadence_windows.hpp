#pragma once
// The Win32 side of the schedule's refresh cycle: the poll timer, the
// background download and the hand-over of its result to the window thread.
// The decisions themselves live in cadence.hpp.

#include <string_view>

#include "cadence.hpp"

namespace kestro::win {

// The schedule state of the window thread.
extern scheduleState schedule;

void stopPoll();
// Arms the poll timer for the next automatic download, if one is due.
void setPoll();
// Timer 2.
void onPoll();
// Starts a download of the current place's schedule when allowed.
void refresh();
// Message 0x8002: takes one waiting result, if any, and applies it.
void takeScheduleResult();
// A new settlement or group: the running download is given up and the cached
// schedule of the new place is shown.
void reloadSchedule(std::string_view region, std::string_view group);

}  // namespace kestro::win
