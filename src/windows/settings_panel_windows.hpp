#pragma once
// The settings panel.

#include "shell_windows.hpp"

namespace kestro::win {

void showSettings(shell& s);
// Reads again whether this copy starts at sign-in, for the startup field.
void readStartup(shell& s);
void closeSettings(shell& s);
// Opens what changes setting i.
void settingsActivate(shell& s, int i);
void paintSettings(shell& s, canvas& c);

}  // namespace kestro::win
