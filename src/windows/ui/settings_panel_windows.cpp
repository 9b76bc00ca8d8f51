/*
 * Opens, closes and scrolls the settings panel by changing fields of the shared shell and then
 * asking for a redraw. Opening reads the startup state first, so the panel is drawn with a fresh
 * one.
 */
#include "settings_panel_windows.hpp"

#include "settings_panel.hpp"
#include "shell_windows.hpp"
#include "startup_windows.hpp"

namespace kestro::win {

void readStartup(shell& s) {
  const startupState startup = startupCurrent(false, s.app.lang());
  // An error wins over the registered flag, so a failed query never shows as a plain yes or no.
  s.startup = startup.err          ? startupShown::unverified
              : startup.registered ? startupShown::registered
                                   : startupShown::notRegistered;
}

void showSettings(shell& s) {
  readStartup(s);
  s.settingsOpen = true;
  s.groupPickerOpen = s.themePanelOpen = false;
  s.settingsFocus = s.settingsHover = -1;
  s.settingsScroll = 0;
  s.navHover = 0;
  if (s.widgetVisible) {
    redrawSettings(s);
  } else {
    show(s);
  }
}

void closeSettings(shell& s) {
  s.settingsOpen = s.groupPickerOpen = s.themePanelOpen = false;
  s.settingsFocus = s.settingsHover = -1;
  s.settingsScroll = 0;
  s.navHover = 0;
  redrawSettings(s);
}

// Only moves the scroll position; the redraw is left to the caller.
void settingsFollowFocus(shell& s) {
  s.settingsScroll = settingsScrollFor(s.settingsFocus, s.settingsScroll);
}

void scrollSettings(shell& s, int cards) {
  const int scroll = settingsScrolled(s.settingsScroll, cards);
  if (scroll == s.settingsScroll) return;
  s.settingsScroll = scroll;
  redrawSettings(s);
}

}  // namespace kestro::win
