#pragma once
// Checking for and installing new releases while the program runs.

#include "shell_windows.hpp"

namespace kestro::win {

// The 5-second tick: starts a release check when one is due.
void onlineTick(shell& s);
// Message 0x8005: takes one waiting result, if any, and applies it.
void takeOnlineResult(shell& s);

}  // namespace kestro::win
