#pragma once
// The theme picker over the settings panel.

#include "shell_windows.hpp"

namespace kestro::win {

// Opens the picker over the settings panel, the theme in force focused.
void openThemePanel(shell& s);
void closeThemePanel(shell& s);
// Chooses theme card i; −1 does nothing.
void pickTheme(shell& s, int i);

}  // namespace kestro::win
