#pragma once
// The settings panel, and the mouse-hover bookkeeping of every panel.

#include "shell_windows.hpp"

namespace kestro::win {

// The mouse moved to design point p (or a click landed there).
void updateHover(shell& s, pixelPoint p);
// The mouse left the widget, or the widget was hidden.
void clearHover(shell& s);

void showSettings(shell& s);
// Reads again whether this copy starts at sign-in, for the startup field.
void readStartup(shell& s);
void closeSettings(shell& s);
// Opens what changes setting i.
void settingsActivate(shell& s, int i);
void paintSettings(shell& s, canvas& c);

}  // namespace kestro::win
