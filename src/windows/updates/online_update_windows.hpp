#pragma once
// Checking for and installing new releases while the program runs.

#include "shell_windows.hpp"

namespace kestro::win {

// The 5-second tick: installs, checks, announces or downloads when due.
void onlineTick(shell& s);
// The update menu's commands: check now, install the known release, and
// the policy (0..3) for releases found later.
void onlineCheck(shell& s);
void onlineInstall(shell& s);
void setOnlinePolicy(shell& s, int policy);

}  // namespace kestro::win
