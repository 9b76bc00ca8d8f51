#pragma once
// What the program reads from and writes to the Windows registry.

#include "shell_windows.hpp"

namespace kestro::win {

// Registers this copy to start at sign-in, or removes the registration, and
// tells the user how it went.
void setStartup(shell& s, bool on);
// Opens Windows' own list of programs started at sign-in.
void startupSettings(shell& s);

// Windows apps use the light theme. Anything unreadable counts as dark.
bool systemLight();

}  // namespace kestro::win
