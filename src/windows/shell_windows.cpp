/*
 * Shows, hides and repaints the widget window, whose user data holds the pointer to its shell.
 */
#include "shell_windows.hpp"

#include "incidents_windows.hpp"
#include "main_windows.hpp"
#include "settings_panel_windows.hpp"

namespace kestro::win {

shell* shellOf(HWND window) {
  return reinterpret_cast<shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void show(shell& s) {
  POINT pointer{};
  GetCursorPos(&pointer);
  HMONITOR target = MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
  HMONITOR current = MonitorFromWindow(s.mainWindow, MONITOR_DEFAULTTONEAREST);
  // The last argument is true when the pointer is on another monitor than the widget.
  placeWidget(s.mainWindow, s.geo, workArea(target), target != current);
  ShowWindow(s.mainWindow, SW_SHOW);
  s.widgetVisible = true;
  refreshIncidents(s, false);
  SetForegroundWindow(s.mainWindow);
  invalidate(s);
}

void hide(shell& s) {
  s.widgetVisible = false;
  clearHover(s);
  ShowWindow(s.mainWindow, SW_HIDE);
}

void invalidate(shell& s) {
  redrawSettings(s);
  updateTray(s);
}

void redrawSettings(shell& s) {
  // A null rectangle marks the whole client area; FALSE skips erasing the background before the
  // repaint.
  if (s.mainWindow) InvalidateRect(s.mainWindow, nullptr, FALSE);
}

}  // namespace kestro::win
