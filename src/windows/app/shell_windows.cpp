#include "shell_windows.hpp"

#include <algorithm>
#include <vector>

#include "incidents_windows.hpp"
#include "main_panel.hpp"
#include "main_windows.hpp"
#include "online_update.hpp"
#include "panel_windows.hpp"
#include "settings_panel_windows.hpp"
#include "startup_windows.hpp"
#include "tray.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

shell* shellOf(HWND window) {
  return reinterpret_cast<shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void show(shell& s) {
  POINT pointer{};
  GetCursorPos(&pointer);
  HMONITOR target = MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
  HMONITOR current = MonitorFromWindow(s.mainWindow, MONITOR_DEFAULTTONEAREST);
  placeWidget(s.mainWindow, s.geo, workArea(target), target != current);
  if (!s.widgetVisible) {
    s.mainFocus = 0;
    s.focusCues = false;
    s.trayFocusReturn = false;
  }
  redrawSettings(s);
  ShowWindow(s.mainWindow, SW_SHOW);
  if (!s.widgetVisible) announceShown(s, true);
  s.widgetVisible = true;
  // Painted at once, ahead of the work below: the user is looking at it, and
  // what that work changes repaints itself.
  UpdateWindow(s.mainWindow);
  refreshIncidents(s, false);
  SetForegroundWindow(s.mainWindow);
  updateTray(s);
}

void hide(shell& s) {
  if (s.widgetVisible) announceShown(s, false);
  s.widgetVisible = false;
  clearHover(s);
  ShowWindow(s.mainWindow, SW_HIDE);
  if (s.trayFocusReturn) {
    s.trayFocusReturn = false;
    returnTrayFocus(s);
  }
}

void invalidate(shell& s) {
  redrawSettings(s);
  updateTray(s);
}

void redrawSettings(shell& s) {
  if (s.mainWindow) InvalidateRect(s.mainWindow, nullptr, FALSE);
}

// --- menus, pages and boxes ------------------------------------------------------

namespace {

bool appendMenu(HMENU menu, unsigned flags, UINT_PTR id, std::string_view text) {
  return AppendMenuW(menu, flags, id, flags & MF_SEPARATOR ? nullptr : wide(text).c_str()) != FALSE;
}

// Fills `menu` with `items`; a submenu belongs to its parent once appended.
void fillMenu(HMENU menu, const std::vector<menuItem>& items) {
  for (const menuItem& each : items) {
    if (each.flags & kItemPopup) {
      menuHandle submenu(CreatePopupMenu());
      if (!submenu) continue;
      fillMenu(submenu.get(), each.submenu);
      if (appendMenu(menu, each.flags, reinterpret_cast<UINT_PTR>(submenu.get()), each.text)) {
        (void)submenu.release();
      }
    } else {
      appendMenu(menu, each.flags, static_cast<UINT_PTR>(each.id), each.text);
    }
  }
}

// Where a menu opens: where the pointer was for the click (or key) on the
// widget that opens it, which the pointer may have left by the time the
// click is handled; or under the field that has the keyboard focus (a
// settings field, or the main panel's control that opens this menu), so a
// menu opened by keyboard appears by its field. The tray's menu opens where
// the notification area says (the caller's `at`), or at the pointer.
POINT menuPosition(const shell& s, int kind) {
  POINT at{};
  if (kind == kMenuTray) {
    GetCursorPos(&at);
    return at;
  }
  const DWORD message = GetMessagePos();
  at = {static_cast<short>(LOWORD(message)), static_cast<short>(HIWORD(message))};
  field f;
  if (s.settingsOpen) {
    if (s.settingsFocus < 0) return at;
    f = settingsField(s.settingsFocus, s.settingsScroll);
  } else {
    const int opener = kind == kMenuPlaces    ? kFieldSettlement
                       : kind == kMenuRefresh ? kFieldRefreshMode
                                              : kFieldNone;
    if (opener == kFieldNone || !mainFocusShown(s, opener)) return at;
    const std::vector<panelElement> list = describedPanel(s, clockNow());
    const int control = elementWithId(list, opener);
    if (control < 0) return at;
    f = list[static_cast<std::size_t>(control)].rect;
  }
  POINT corner{s.geo.client.px(f.x), s.geo.client.py(f.y + f.h)};
  if (ClientToScreen(s.mainWindow, &corner)) at = corner;
  return at;
}

}  // namespace

void menu(shell& s, int kind, std::optional<POINT> at) {
  int chosen = 0;
  {
    // The menu takes activation; the widget must stay. A menu opened while
    // a dialog is up leaves the guard to that dialog when it closes.
    const modalScope modal(s);
    menuHandle popup(CreatePopupMenu());
    if (popup) {
      const bool registered = kind == kMenuStartup && startupCurrent(false).registered;
      fillMenu(popup.get(),
               menuItems(kind, {s.app.appPrefs, s.app.currentQueue, registered, &s.app.online}));
      if (!at) at = menuPosition(s, kind);
      // Enter or Space opening a menu leaves its character in the queue,
      // which the menu would take as a choice and close at once.
      MSG typed{};
      while (PeekMessageW(&typed, s.mainWindow, WM_CHAR, WM_CHAR, PM_REMOVE)) {
      }
      SetForegroundWindow(s.mainWindow);
      chosen = static_cast<int>(TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at->x,
                                               at->y, 0, s.mainWindow, nullptr));
      // Without a message after it, a menu opened from the tray may not close
      // when the user clicks elsewhere.
      PostMessageW(s.mainWindow, WM_NULL, 0, 0);
    }
  }
  hoverAtPointer(s);
  performMenu(s, chosen);
}

void openURL(const shell& s, std::string_view address) {
  ShellExecuteW(s.mainWindow, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int messageBox(shell& s, std::string_view text, UINT flags, const std::wstring& caption) {
  const modalScope modal(s);
  return MessageBoxW(s.mainWindow, wide(text).c_str(), caption.c_str(), flags);
}

// --- the tray icon's record and balloons --------------------------------------------

NOTIFYICONDATAW iconRecord(const shell& s) {
  NOTIFYICONDATAW record{};
  record.cbSize = sizeof record;
  record.hWnd = s.mainWindow;
  record.uID = 1;
  return record;
}

bool balloon(shell& s, std::string_view title, std::string_view text, UINT flags) {
  const int shown = s.tray.lastTrayIcon;
  const std::size_t state = shown >= 0 && shown <= 3 ? static_cast<std::size_t>(shown) : 0;
  if (!s.balloonIcons[state]) {
    // The notification shows the large icon at the system's icon size.
    int size = GetSystemMetrics(SM_CXICON);
    if (size < 32 || size > 256) size = 32;
    s.balloonIcons[state].reset(nativeIcon(s.moduleHandle, 102 + static_cast<int>(state), size));
    if (!s.balloonIcons[state]) s.balloonIcons[state].reset(nativeIcon(s.moduleHandle, 101, size));
  }
  NOTIFYICONDATAW record = iconRecord(s);
  record.uFlags = flags;
  record.dwInfoFlags = NIIF_RESPECT_QUIET_TIME;
  if (HICON icon = s.balloonIcons[state].get()) {
    record.dwInfoFlags |= NIIF_USER | NIIF_LARGE_ICON;
    record.hBalloonIcon = icon;
  } else {
    record.dwInfoFlags |= NIIF_INFO;
  }
  xstr(record.szInfoTitle, std::size(record.szInfoTitle), title);
  xstr(record.szInfo, std::size(record.szInfo), text);
  return Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

void returnTrayFocus(const shell& s) {
  NOTIFYICONDATAW record = iconRecord(s);
  Shell_NotifyIconW(NIM_SETFOCUS, &record);
}

void xstr(wchar_t* field, std::size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  const std::wstring units = wide(text);
  const std::size_t kept =
      utf16Fit(reinterpret_cast<const char16_t*>(units.data()), units.size(), capacity - 1);
  std::copy_n(units.data(), kept, field);
  field[kept] = L'\0';
}

}  // namespace kestro::win
