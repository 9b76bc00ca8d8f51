#pragma once
// Checking for and installing new releases while the program runs.

#include <vector>

#include "shell_windows.hpp"
#include "tray.hpp"

namespace kestro::win {

// The 5-second tick: installs, checks, announces or downloads when due.
void onlineTick(shell& s);
// The online items at the head of the update menu.
std::vector<menuItem> onlineMenuItems(const shell& s);
// The update menu's commands: check now (13), install the known release
// (14), and the policy (0..3) for releases found later (30..33).
void onlineCheck(shell& s);
void onlineInstall(shell& s);
void setOnlinePolicy(shell& s, int policy);

}  // namespace kestro::win
