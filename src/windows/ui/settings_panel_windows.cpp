#include "settings_panel_windows.hpp"

#include "group_picker_windows.hpp"
#include "hover.hpp"
#include "hover_windows.hpp"
#include "incidents_windows.hpp"
#include "settings_panel.hpp"
#include "shell_windows.hpp"
#include "startup_windows.hpp"
#include "theme_panel_windows.hpp"
#include "theme_style_windows.hpp"
#include "themes.hpp"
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

void paintSettings(shell& s, canvas& c, instant now) {
  const palette& p = s.theme.activePalette;
  const int lang = s.app.lang();
  paintPanelNav(c, p, s.navHover);
  c.txt(tr(kSettingsTitle, lang), kPanelTitleSpot, p.text, true);
  c.txt(settingsSubtitle(lang), kSettingsSubtitleSpot, p.subtext, true);
  for (int j = 0; j < 4; ++j) {
    styledCard(c, 18, 80 + 85 * j, 404, 76, s.theme.activeStyle, p, s.theme.surfaceColor, true);
    c.txt(tr(kSettingsCards[static_cast<std::size_t>(j)], lang), settingsCardHeading(j), p.accent,
          true);
  }

  const auto values = settingValues(s.app.appPrefs, s.app.currentQueue, s.startup);
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    const field f = settingsField(i);
    const auto row = static_cast<std::size_t>(i);
    // The last field stands apart: updates and rollback are not settings.
    const buttonColors colors = panelButton(c, p, f, 11, i == 7 ? p.selectedFill : p.background,
                                            s.settingsHover == i, s.settingsFocus == i);
    c.txt(tr(kSettingsLabels[row], lang), f.x + 9, f.y + 4, 158, 13, colors.first, true);
    c.txt(values[row], f.x + 9, f.y + 23, 158, 12, colors.second, false);
    c.txt("›", f.x + 167, f.y + 11, 14, 16, colors.third, true, kCentre);
  }

  const scheduleState& schedule = s.app.schedule;
  c.txt(settingsFooter(schedule.currentSnapshot.Saved, schedule.fetchFailed, now, lang),
        kSettingsFooterSpot, p.subtext, false);
}

}  // namespace kestro::win
