#include "theme_panel_windows.hpp"

// The picker's cards arrive with the theme picker; until then it never opens.

namespace kestro::win {

void closeThemePanel(shell& s) {
  s.themePanelOpen = false;
  s.themeHover = -1;
}

void pickTheme(shell&, int) {}
void paintThemePicker(shell&, canvas&) {}

}  // namespace kestro::win
