#pragma once
// The settings panel.

#include "shell_windows.hpp"

namespace kestro::win {

void showSettings(shell& s);
// Reads again whether this copy starts at sign-in, for the startup field.
void readStartup(shell& s);
void closeSettings(shell& s);
// Opens what changes setting i; any other index, as −1 for no focus, does nothing.
void settingsActivate(shell& s, int i);

}  // namespace kestro::win
