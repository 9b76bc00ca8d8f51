/*
 * Keeps the theme picker's state in the shell and applies the card picked there.
 */
#include "theme_panel_windows.hpp"

#include "settings.hpp"
#include "theme_style_windows.hpp"
#include "themes.hpp"

namespace kestro::win {

void openThemePanel(shell& s) {
  s.themePanelOpen = true;
  s.themeFocus = themeIndex(s.app.appPrefs.Theme);
  s.themeHover = -1;
  redrawSettings(s);
}

// Unlike opening, this asks for no redraw and leaves that to the caller.
void closeThemePanel(shell& s) {
  s.themePanelOpen = false;
  s.themeHover = -1;
}

void pickTheme(shell& s, int i) {
  if (i < 0 || i >= kThemeCount) return;
  const std::string_view key = themes()[static_cast<std::size_t>(i)].key;
  s.app.appPrefs.Theme = key;
  s.themeFocus = i;
  savePrefs(s.app.appPrefs);
  // In high-contrast mode the new key is still saved, but the system colours stay.
  applyTheme(s.theme, key);
  invalidate(s);
}

}  // namespace kestro::win
