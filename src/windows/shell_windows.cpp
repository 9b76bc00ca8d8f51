#include "shell_windows.hpp"

namespace kestro::win {

shell* shellOf(HWND window) {
  return reinterpret_cast<shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void show(shell& s) {
  ShowWindow(s.mainWindow, SW_SHOW);
  s.widgetVisible = true;
  SetForegroundWindow(s.mainWindow);
  invalidate(s);
}

void hide(shell& s) {
  s.widgetVisible = false;
  ShowWindow(s.mainWindow, SW_HIDE);
}

void invalidate(shell& s) {
  if (s.mainWindow) InvalidateRect(s.mainWindow, nullptr, FALSE);
}

}  // namespace kestro::win
