#pragma once
// The settings panel.

#include "shell_windows.hpp"

namespace kestro::win {

void showSettings(shell& s);
// Reads again whether this copy starts at sign-in, for the startup field.
void readStartup(shell& s);
void closeSettings(shell& s);
// Scrolls the panel just enough to show the focused field.
void settingsFollowFocus(shell& s);
// Scrolls by `cards` (down when positive), within the panel.
void scrollSettings(shell& s, int cards);

}  // namespace kestro::win
