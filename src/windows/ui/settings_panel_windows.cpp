#include "settings_panel_windows.hpp"

#include "group_picker_windows.hpp"
#include "settings_panel.hpp"
#include "shell_windows.hpp"
#include "startup_windows.hpp"
#include "theme_panel_windows.hpp"
#include "tray.hpp"

namespace kestro::win {

void readStartup(shell& s) {
  const startupState startup = startupCurrent(false, s.app.lang());
  s.startup = startup.err          ? startupShown::unverified
              : startup.registered ? startupShown::registered
                                   : startupShown::notRegistered;
}

void showSettings(shell& s) {
  readStartup(s);
  s.settingsOpen = true;
  s.groupPickerOpen = s.themePanelOpen = false;
  s.settingsFocus = s.settingsHover = -1;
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
  s.navHover = 0;
  redrawSettings(s);
}

void settingsActivate(shell& s, int i) {
  switch (i) {
    case 0:
      menu(s, kMenuPlaces);
      break;
    case 1:
      openGroupPicker(s);
      break;
    case 2:
      menu(s, kMenuRefresh);
      break;
    case 3:
      menu(s, kMenuReminders);
      break;
    case 4:
      openThemePanel(s);
      break;
    case 5:
      menu(s, kMenuLanguage);
      break;
    case 6:
      menu(s, kMenuStartup);
      break;
    case 7:
      menu(s, kMenuUpdate);
      break;
    default:
      break;
  }
}

}  // namespace kestro::win
