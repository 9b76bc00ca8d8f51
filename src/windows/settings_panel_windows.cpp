/*
 * Keeps track of which field of the widget lies under the pointer and asks for a repaint when that
 * changes. updateHover picks one hit test by the panel that is open and stores its answer in the
 * shell's hover fields; clearHover puts those fields back to rest. closeSettings shuts the
 * settings, group and theme panels together.
 */
#include "settings_panel_windows.hpp"

#include "group_picker_windows.hpp"
#include "hover.hpp"
#include "incidents_windows.hpp"
#include "settings_panel.hpp"
#include "themes.hpp"

namespace kestro::win {

void updateHover(shell& s, pixelPoint p) {
  if (!s.mouseTracking) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = s.mainWindow;
    // Windows cancels a leave request once WM_MOUSELEAVE is generated, so one request serves a
    // whole stay. If the call fails the flag stays false and the next move tries again.
    s.mouseTracking = TrackMouseEvent(&track) != FALSE;
  }
  if (!s.settingsOpen && !s.groupPickerOpen) {
    const int id = hitMainHover(p.x, p.y, s.selectedTab, noticeCount(s));
    if (id != s.mainHover) {
      s.mainHover = id;
      redrawSettings(s);
    }
    return;
  }
  const int nav = kNavBack.holds(p.x, p.y)    ? kFieldBack
                  : kNavClose.holds(p.x, p.y) ? kFieldClose
                                              : 0;
  bool changed = nav != s.navHover;
  s.navHover = nav;
  auto track = [&](int& hover, int cell) {
    changed = changed || cell != hover;
    hover = cell;
  };
  if (s.groupPickerOpen) {
    track(s.groupHover, hitGroupField(p.x, p.y));
  } else if (s.themePanelOpen) {
    track(s.themeHover, hitThemeField(p.x, p.y));
  } else {
    track(s.settingsHover, hitSettingsField(p.x, p.y));
  }
  if (changed) redrawSettings(s);
}

void clearHover(shell& s) {
  // Rest is -1 for the panels' cells but 0 for mainHover and navHover.
  if (s.groupHover == -1 && s.settingsHover == -1 && s.themeHover == -1 && s.mainHover == 0 &&
      s.navHover == 0) {
    return;
  }
  s.groupHover = s.settingsHover = s.themeHover = -1;
  s.mainHover = s.navHover = 0;
  redrawSettings(s);
}

// The panel's rows arrive with the settings feature; until then it never opens.
void showSettings(shell&) {}

void closeSettings(shell& s) {
  s.settingsOpen = s.groupPickerOpen = s.themePanelOpen = false;
  s.settingsFocus = s.settingsHover = -1;
  s.navHover = 0;
  redrawSettings(s);
}

void settingsActivate(shell&, int) {}
void paintSettings(shell&, canvas&) {}

}  // namespace kestro::win
