#pragma once
// The PC as a power sensor: the power source read from Windows, the power
// log kept from its changes, the battery line of the panel and tooltip with
// its warning balloon, and the log's tray commands. The rules live in battery.hpp and
// power_log.hpp.

#include <windows.h>

#include <optional>
#include <string>

#include "battery.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// The power source as Windows reports it. A build with system seams answers
// from the file named by KESTRO_POWER_SEAM when that is set.
powerStatus readPowerStatus();
// When the PC booted: now less the time since boot.
instant bootTime(instant now);

// At start, before the first paint, which shows them: the power source and
// the log read (a damaged one kept aside), and this start recorded.
void openPowerLog(shell& s);
// The heartbeat and the log with its start written: at start after the
// first paint, and when the user turns recording on.
void startPowerLog(shell& s);
// Timer 1: a changed source is recorded and the heartbeat is written every
// minute. (The battery warning is one of the balloons of notices_windows.)
void powerTick(shell& s);
// WM_POWERBROADCAST.
void onPowerBroadcast(shell& s, WPARAM event);
// A clean end (Exit, an update's restart, the session ending): recorded once.
void endPowerLog(shell& s);
// An accepted download: today's and tomorrow's schedule kept in the log.
void keepScheduleDays(shell& s);

// The battery line for now, while on battery with the log on.
std::optional<batteryView> batteryNow(const shell& s, instant now);
// The lines the tray tooltip adds while on battery ("" on mains).
std::string batteryTooltip(const shell& s, instant now);

// The "Power log" commands of the tray menu.
void showPowerWeek(shell& s);
void togglePowerLog(shell& s);
void savePowerCsv(shell& s);

// The week view, a panel covering the main one, drawn and hit-tested from
// describeWeek's list; the keyboard's one stop is the CSV button.
void closePowerWeek(shell& s);
int movePowerWeek(int focus, int key);
void activatePowerWeek(shell& s, int cell);

}  // namespace kestro::win
