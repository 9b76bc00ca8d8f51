#include "main_windows.hpp"

#include <shellapi.h>

#include <algorithm>
#include <optional>

#include "accessible.hpp"
#include "accessible_windows.hpp"
#include "cadence_windows.hpp"
#include "custom_times_windows.hpp"
#include "group_picker_windows.hpp"
#include "headline.hpp"
#include "hover_windows.hpp"
#include "http_windows.hpp"
#include "incidents_windows.hpp"
#include "launch.hpp"
#include "locations.hpp"
#include "locations_windows.hpp"
#include "main_panel.hpp"
#include "notices_windows.hpp"
#include "online_update_windows.hpp"
#include "panel_paint_windows.hpp"
#include "panel_windows.hpp"
#include "panels.hpp"
#include "power_windows.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"
#include "settings_panel_windows.hpp"
#include "startup_windows.hpp"
#include "storage.hpp"
#include "theme_panel_windows.hpp"
#include "time.hpp"
#include "tray.hpp"
#include "update_windows.hpp"
#include "wide_windows.hpp"
#include "window_messages.hpp"

namespace kestro::win {

namespace {

// The panel tells the time to the minute: the tick repaints it when the
// minute has turned or the system's theme has changed, not every five
// seconds, which kept a shown widget drawing itself all day. Everything
// else that changes what it shows repaints it where it happens.
void onTick(shell& s) {
  const std::uint32_t surface = s.theme.surfaceColor;
  const bool highContrast = s.theme.highContrast;
  if (s.app.appPrefs.Theme == "system") applyTheme(s.theme, s.app.appPrefs.Theme);
  refreshIncidents(s, false);
  // A repaint costs more than the rest of the tick: the panel is painted
  // again only once what it shows can have changed.
  const instant now = clockNow();
  if (now >= nextChange(s.tickPainted, s.app.schedule.currentSnapshot.Slots) ||
      surface != s.theme.surfaceColor || highContrast != s.theme.highContrast) {
    s.tickPainted = now;
    redrawSettings(s);
  }
  updateTray(s);
  powerTick(s);
  // The balloon due, once the power source is read; ahead of the release
  // check's tick, whose task would hold the release's notice back.
  notify(s);
  onlineTick(s);
  const pendingShow next = pendingShowTick(s.pendingShowTicks, s.trayIconShown, s.widgetVisible);
  s.pendingShowTicks = next.ticks;
  if (next.show) show(s);
}

void shutdown(shell& s) {
  endPowerLog(s);
  stopPoll(s);
  s.app.downloads.stop();
  s.accessibility.disconnect();
  NOTIFYICONDATAW iconData = iconRecord(s);
  Shell_NotifyIconW(NIM_DELETE, &iconData);
  s.drawing.fonts.clear();
  for (iconHandle& icon : s.trayIcons) icon.reset();
  for (iconHandle& icon : s.balloonIcons) icon.reset();
  s.brandIcon.reset();
  clearRounded(s.drawing);
  PostQuitMessage(0);
}

// --- the window's frame ----------------------------------------------------

void paintFrame(shell& s, canvas& c) {
  const palette& p = s.theme.activePalette;
  const clientArea& client = c.client();
  c.fillPixels(0, 0, client.width, client.height, p.line);
  const int l = std::max(client.px(1), 1), t = std::max(client.py(1), 1);
  const pixelSize curve = windowCurve(client.width, client.height);
  const int right = client.width - l, bottom = client.height - t;
  // Rounded by the window manager, the window has no corners of ours to paint.
  if (s.geo.systemCorners || !c.paintRounded(l, t, right, bottom, std::max(curve.width / 2 - l, 1),
                                             std::max(curve.height / 2 - t, 1), p.background)) {
    c.fillPixels(l, t, right, bottom, p.background);
  }
}

// --- input -----------------------------------------------------------------

bool isGridKey(WPARAM key) {
  return key == kKeyTab || key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyDown;
}

void activate(shell& s, const panelAction& action);

// True when the key was handled.
bool mainKey(shell& s, WPARAM key) {
  switch (key) {
    case kKeyEscape:
      hide(s);
      return true;
    case kKeyLeft:
      s.selectedTab = std::max(0, s.selectedTab - 1);
      invalidate(s);
      return true;
    case kKeyRight:
      s.selectedTab = std::min(2, s.selectedTab + 1);
      refreshIncidents(s, false);
      invalidate(s);
      return true;
    case VK_F2:
      openGroupPicker(s);
      return true;
    case kKeyTab:
      s.mainFocus =
          focusMove(describedPanel(s, clockNow()), s.mainFocus, GetKeyState(VK_SHIFT) < 0);
      s.focusCues = true;
      redrawSettings(s);
      return true;
    case kKeyEnter:
    case kKeySpace: {
      const std::vector<panelElement> list = describedPanel(s, clockNow());
      const int at = elementWithId(list, s.mainFocus);
      if (at < 0) return false;
      s.focusCues = true;
      activate(s, list[static_cast<std::size_t>(at)].action);
      return true;
    }
    case VK_F5:
      if (s.selectedTab == 2) {
        refreshIncidents(s, true);
      } else {
        refresh(s);
      }
      return true;
    default:
      return false;
  }
}

void mainClick(shell& s, pixelPoint p) {
  const std::vector<panelElement> list = describedPanel(s, clockNow());
  if (const int at = elementWithId(list, actingAt(list, p.x, p.y)); at >= 0) {
    activate(s, list[static_cast<std::size_t>(at)].action);
  }
}

void mainHover(shell& s, pixelPoint p) {
  int id = actingAt(describedPanel(s, clockNow()), p.x, p.y);
  if (id == kNoId) id = kFieldNone;
  if (id == s.mainHover) return;
  s.mainHover = id;
  redrawSettings(s);
}

// A panel that covers the main one: a grid of cells under a back and a
// close button. What differs between them is only which functions and
// which focus and hover indexes they use.
struct coveringPanel {
  panelKind kind;
  void (*paint)(shell&, canvas&, instant now);
  int (*move)(int focus, int key);     // the focus after a grid key
  void (*activate)(shell&, int cell);  // Enter or Space on the focused cell
  void (*click)(shell&, int cell);     // a click on a cell
  void (*back)(shell&);
  int shell::*focus;
  int shell::*hover;
};

void activate(shell& s, const panelAction& action);

// Enter or Space on element `id` of the shown panel; −1 (no focus) does nothing.
void activateListed(shell& s, int id) {
  const std::vector<panelElement> list = describedPanel(s, clockNow());
  if (const int at = elementWithId(list, id); at >= 0) {
    activate(s, list[static_cast<std::size_t>(at)].action);
  }
}

void settingsClick(shell& s, int cell) {
  if (cell < 0) return;
  s.settingsFocus = cell;
  redrawSettings(s);
  activateListed(s, cell);
}

void paintDescribed(shell& s, canvas& c, instant now) {
  paintElements(c, s.theme, describedPanel(s, now));
}

// The panels that cover the main one; a new one is one more row.
const coveringPanel& covering(panelKind kind) {
  static const coveringPanel kPanels[] = {
      {
          panelKind::settings,
          paintDescribed,
          settingsMove,
          activateListed,
          settingsClick,
          closeSettings,
          &shell::settingsFocus,
          &shell::settingsHover,
      },
      {
          panelKind::themes,
          paintDescribed,
          [](int focus, int key) { return moveGrid(focus, key, kThemeCount); },
          pickTheme,
          pickTheme,
          [](shell& s) {
            closeThemePanel(s);
            redrawSettings(s);
          },
          &shell::themeFocus,
          &shell::themeHover,
      },
      {
          panelKind::groups,
          paintDescribed,
          moveGroup,
          activateGroup,
          activateGroup,
          [](shell& s) {
            closeGroupPicker(s);
            redrawSettings(s);
          },
          &shell::groupFocus,
          &shell::groupHover,
      },
      {
          panelKind::week,
          [](shell& s, canvas& c, instant now) {
            paintElements(c, s.theme, describedPanel(s, now));
          },
          movePowerWeek,
          activatePowerWeek,
          activatePowerWeek,
          closePowerWeek,
          &shell::weekFocus,
          &shell::weekHover,
      },
  };
  for (const coveringPanel& each : kPanels) {
    if (each.kind == kind) return each;
  }
  return kPanels[0];
}

// Carries out what activating an element of the shown panel does: a click
// on it, Enter or Space on it, or a screen reader's default action.
void activate(shell& s, const panelAction& action) {
  const panelKind kind = shownOf(s).kind;
  switch (action.kind) {
    case actKind::none:
      break;
    case actKind::command:
      performMenu(s, action.value);
      break;
    case actKind::menu:
      menu(s, action.value);
      break;
    case actKind::tab:
      s.selectedTab = action.value;
      if (s.selectedTab == 2) refreshIncidents(s, false);
      invalidate(s);
      break;
    case actKind::open:
      switch (static_cast<panelKind>(action.value)) {
        case panelKind::settings:
          showSettings(s);
          break;
        case panelKind::themes:
          openThemePanel(s);
          break;
        case panelKind::groups:
          openGroupPicker(s);
          break;
        case panelKind::week:
          showPowerWeek(s);
          break;
        case panelKind::main:
          break;
      }
      break;
    case actKind::back:
      if (kind != panelKind::main) covering(kind).back(s);
      break;
    case actKind::close:
      hide(s);
      break;
    case actKind::choose:
      if (kind != panelKind::main) covering(kind).activate(s, action.value);
      break;
    case actKind::refresh:
      if (s.selectedTab == 2) {
        refreshIncidents(s, true);
      } else {
        refresh(s);
      }
      break;
    case actKind::link:
      // A report whose link did not validate opens nothing.
      if (!action.target.empty()) openURL(s, action.target);
      break;
  }
}

bool coveringKey(shell& s, const coveringPanel& panel, WPARAM key) {
  if (key == kKeyTab) {
    // Tab runs in reading order, as the screen reader reads the panel.
    s.*panel.focus =
        focusMove(describedPanel(s, clockNow()), s.*panel.focus, GetKeyState(VK_SHIFT) < 0);
    if (panel.kind == panelKind::settings) settingsFollowFocus(s);
    redrawSettings(s);
  } else if (isGridKey(key)) {
    s.*panel.focus = panel.move(s.*panel.focus, static_cast<int>(key));
    if (panel.kind == panelKind::settings) settingsFollowFocus(s);
    redrawSettings(s);
  } else if (key == kKeyEnter || key == kKeySpace) {
    panel.activate(s, s.*panel.focus);
  } else if (key == kKeyEscape) {
    panel.back(s);
  }
  return true;  // a covering panel keeps every key from the main panel
}

void coveringClick(shell& s, panelKind kind, pixelPoint p) {
  const std::vector<panelElement> list = accessiblePanel(s, clockNow());
  const int id = actingAt(list, p.x, p.y);
  if (id >= 0) {
    covering(kind).click(s, id);
  } else if (const int at = elementWithId(list, id); at >= 0) {
    activate(s, list[static_cast<std::size_t>(at)].action);
  }
}

void coveringHover(shell& s, panelKind kind, pixelPoint p) {
  const coveringPanel& panel = covering(kind);
  const int id = actingAt(accessiblePanel(s, clockNow()), p.x, p.y);
  const int nav = id == kBackId ? kFieldBack : id == kCloseId ? kFieldClose : 0;
  const int cell = id < 0 ? -1 : id;
  if (nav == s.navHover && cell == s.*panel.hover) return;
  s.navHover = nav;
  s.*panel.hover = cell;
  redrawSettings(s);
}

bool onKey(shell& s, WPARAM key) {
  const panelKind kind = shownOf(s).kind;
  return kind == panelKind::main ? mainKey(s, key) : coveringKey(s, covering(kind), key);
}

void onClick(shell& s, pixelPoint p) {
  const panelKind kind = shownOf(s).kind;
  if (kind == panelKind::main) {
    mainClick(s, p);
    // A click may have changed what lies under the pointer.
    hoverAtPointer(s);
  } else {
    coveringClick(s, kind, p);
  }
}

// A button-up on the tray icon this soon after the widget lost activation
// belongs to the click that took it: that click meant "hide".
constexpr ULONGLONG kTrayClickMs = 500;

// Enter on the focused icon sends NIN_KEYSELECT twice in a row; the second
// would close the widget the first opened.
constexpr ULONGLONG kKeySelectRepeatMs = 200;
// A NIN_SELECT or WM_CONTEXTMENU this soon after a button-up on the icon
// comes from that click, not from a key.
constexpr ULONGLONG kTrayButtonMs = 500;

// The icon's left click, or Enter or Space on it: the widget opens or closes.
void trayToggle(shell& s, bool byKey) {
  if (s.widgetVisible) {
    if (byKey) s.trayFocusReturn = true;
    hide(s);
  } else if (GetTickCount64() - s.deactivationHideTick > kTrayClickMs) {
    show(s);
    s.trayFocusReturn = byKey;
  }
}

// The icon's right click, or the menu key or Shift+F10 on it: the menu, at
// `at` where the notification area gives a place.
void trayMenu(shell& s, bool byKey, std::optional<POINT> at) {
  menu(s, kMenuTray, at);
  if (!byKey) return;
  // A command that opened the widget gives the focus back when it closes.
  if (s.widgetVisible) {
    s.trayFocusReturn = true;
  } else {
    returnTrayFocus(s);
  }
}

// The icon speaks NOTIFYICON_VERSION_4: the event is lParam's low word and
// wParam holds the icon's anchor in screen pixels. A click's own button
// messages come first and only tell it from a key.
void onTray(shell& s, WPARAM wParam, LPARAM lParam) {
  const ULONGLONG now = GetTickCount64();
  const bool afterClick = now - s.trayButtonTick <= kTrayButtonMs;
  switch (LOWORD(lParam)) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      s.trayButtonTick = now;
      break;
    case NIN_SELECT:
      trayToggle(s, false);
      break;
    case NIN_KEYSELECT:
      if (now - s.trayKeySelectTick > kKeySelectRepeatMs) trayToggle(s, true);
      // From when the first was done: showing the widget takes a while.
      s.trayKeySelectTick = GetTickCount64();
      break;
    case WM_CONTEXTMENU:
      trayMenu(s, !afterClick,
               POINT{static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam))});
      break;
    case NIN_BALLOONUSERCLICK:
      noticeClicked(s);
      break;
    default:
      break;
  }
}

LRESULT handle(shell& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s.taskbarCreatedMessage != 0 && message == s.taskbarCreatedMessage) {
    s.trayIconShown = false;  // Explorer restarted: the icon is added again
    updateTray(s);
    return 0;
  }
  if (s.app.downloads.deliver(message)) return 0;
  switch (message) {
    case WM_DESTROY:
      shutdown(s);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && s.widgetVisible && !s.modalOpen) {
        s.trayFocusReturn = false;  // the focus went elsewhere: leave it there
        hide(s);
        s.deactivationHideTick = GetTickCount64();
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      if (HDC dc = BeginPaint(window, &ps)) panelPaint(s, dc, clockNow());
      EndPaint(window, &ps);
      announceChanges(s);
      return 0;
    }
    case WM_CLOSE:
      hide(s);  // closing never ends the program
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the panel paints every pixel
    case WM_SETTINGCHANGE:
      applyTheme(s.theme, s.app.appPrefs.Theme);
      invalidate(s);
      return 0;
    case WM_KEYDOWN:
      if (onKey(s, wParam)) return 0;
      break;
    case WM_TIMER:
      if (wParam == kPollTimer) onPoll(s);
      if (wParam == kTickTimer) onTick(s);
      return 0;
    case WM_MOUSEWHEEL:
      // The settings panel scrolls a card a notch, and a touchpad's smaller
      // steps a card each; the other panels do not scroll.
      if (const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
          delta != 0 && shownOf(s).kind == panelKind::settings) {
        const int notches = -delta / WHEEL_DELTA;
        scrollSettings(s, notches != 0 ? notches : delta < 0 ? 1 : -1);
        hoverAtPointer(s);
      }
      return 0;
    case WM_MOUSEMOVE:
      updateHover(s, s.geo.client.logical(lParam));
      break;
    case WM_LBUTTONUP:
      onClick(s, s.geo.client.logical(lParam));
      return 0;
    case WM_MOUSELEAVE:
      s.mouseTracking = false;
      clearHover(s);
      break;
    case WM_DPICHANGED:
      // The suggested rectangle is ignored: the widget keeps to its corner.
      if (!s.geo.placingWidget) {
        placeWidget(window, s.geo, workArea(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)),
                    false);
        redrawSettings(s);
      }
      return 0;
    case messageId(windowMessage::tray):
      onTray(s, wParam, lParam);
      return 0;
    case messageId(windowMessage::show):
      show(s);
      return 0;
    case WM_GETOBJECT:
      // lParam arrives zero-extended on 64-bit; other objects are the system's.
      if (static_cast<LONG>(lParam) == OBJID_CLIENT) return s.accessibility.answer(s, wParam);
      break;
    case messageId(windowMessage::accessibleClick):
      onClick(s, {static_cast<int>(wParam), static_cast<int>(lParam)});
      return 0;
    case WM_POWERBROADCAST:
      onPowerBroadcast(s, wParam);
      return TRUE;
    case WM_ENDSESSION:
      // The session ends: no WM_DESTROY may come before the process does.
      if (wParam) endPowerLog(s);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int messageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

void panelPaint(shell& s, HDC dc, instant now) {
  readClient(s.mainWindow, s.geo);
  const clientArea& client = s.geo.client;
  const bitmapHandle bitmap(CreateCompatibleBitmap(dc, client.width, client.height));
  const memoryDC memory(CreateCompatibleDC(dc));
  if (!bitmap || !memory) return;
  const selectObject selected(memory.get(), bitmap.get());
  if (!selected) return;

  canvas c(memory.get(), client, s.drawing, s.moduleHandle, s.brandIcon.get());
  paintFrame(s, c);
  if (const panelKind kind = shownOf(s).kind; kind == panelKind::main) {
    paintElements(c, s.theme, describedPanel(s, now));
  } else {
    covering(kind).paint(s, c, now);
  }
  BitBlt(dc, 0, 0, client.width, client.height, memory.get(), 0, 0, SRCCOPY);
}

void updateHover(shell& s, pixelPoint p) {
  if (!s.mouseTracking) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = s.mainWindow;
    s.mouseTracking = TrackMouseEvent(&track) != FALSE;
  }
  if (const panelKind kind = shownOf(s).kind; kind == panelKind::main) {
    mainHover(s, p);
  } else {
    coveringHover(s, kind, p);
  }
}

void clearHover(shell& s) {
  if (s.groupHover == -1 && s.settingsHover == -1 && s.themeHover == -1 && s.weekHover == -1 &&
      s.mainHover == 0 && s.navHover == 0) {
    return;
  }
  s.groupHover = s.settingsHover = s.themeHover = s.weekHover = -1;
  s.mainHover = s.navHover = 0;
  redrawSettings(s);
}

void hoverAtPointer(shell& s) {
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return;
  if (WindowFromPoint(cursor) != s.mainWindow || !ScreenToClient(s.mainWindow, &cursor)) {
    s.mouseTracking = false;
    clearHover(s);
    return;
  }
  updateHover(s, s.geo.client.logical(pixelPoint{cursor.x, cursor.y}));
}

HICON nativeIcon(HINSTANCE module, int resource, int size) {
  return static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0));
}

namespace {

// The tray's four pictures, loaded when the icon is first put there.
void loadTrayIcons(shell& s) {
  int smallIcon = GetSystemMetrics(SM_CXSMICON);
  if (smallIcon < 16 || smallIcon > 96) smallIcon = 16;
  int resource = 102;
  for (iconHandle& icon : s.trayIcons) {
    icon.reset(nativeIcon(s.moduleHandle, resource++, smallIcon));
    if (!icon) icon.reset(nativeIcon(s.moduleHandle, 101, smallIcon));
  }
}

}  // namespace

void updateTray(shell& s) {
  if (!s.mainWindow) return;
  const scheduleState& schedule = s.app.schedule;
  const headlineText h = headline(s.app.currentQueue, schedule.currentSnapshot, schedule.fetching,
                                  schedule.fetchFailed, s.app.lang(), clockNow());
  const std::string tip =
      trayTooltip(name(city(s.app.appPrefs.City), s.app.lang()), s.app.currentQueue, h) +
      batteryTooltip(s, clockNow());
  const trayCall call = trayCallFor(s.tray, s.trayIconShown, h.kind, tip);
  if (call == trayCall::none) return;
  if (!s.trayIcons[0]) loadTrayIcons(s);

  NOTIFYICONDATAW iconData = iconRecord(s);
  // Under version 4 the tooltip shows only with NIF_SHOWTIP.
  iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  iconData.uCallbackMessage = messageId(windowMessage::tray);
  iconData.hIcon = s.trayIcons[static_cast<std::size_t>(std::clamp(h.kind, 0, 3))].get();
  xstr(iconData.szTip, std::size(iconData.szTip), tip);
  s.trayIconShown =
      Shell_NotifyIconW(call == trayCall::add ? NIM_ADD : NIM_MODIFY, &iconData) != FALSE;
  if (s.trayIconShown) s.tray = {h.kind, tip};
  // The version belongs to the icon: every add, Explorer's restart included,
  // asks for it again. Version 4 gives the keyboard's select and menu keys.
  if (s.trayIconShown && call == trayCall::add) {
    iconData.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &iconData);
  }
}

void performMenu(shell& s, int id) {
  prefs& p = s.app.appPrefs;
  // The same reminder choices as the menu showed.
  const std::vector<int> alertChoices = alertMenuChoices(p.AlertLeads);
  const menuCommand command = menuCommandFor(id, static_cast<int>(alertChoices.size()));
  switch (command.action) {
    case menuAction::none:
      break;
    case menuAction::openWidget:
      closeSettings(s);
      closePowerWeek(s);
      show(s);
      break;
    case menuAction::refresh:
      refresh(s);
      break;
    case menuAction::groupCheckPage:
      openURL(s, groupCheckPage(p.City));
      break;
    case menuAction::exit:
      DestroyWindow(s.mainWindow);
      break;
    case menuAction::startupOn:
    case menuAction::startupOff:
      setStartup(s, command.action == menuAction::startupOn);
      readStartup(s);
      redrawSettings(s);
      break;
    case menuAction::installUpdate:
    case menuAction::rollbackBuiltIn:
    case menuAction::rollbackFile:
      if (installUpdate(s, !s.widgetVisible, command.action != menuAction::installUpdate,
                        command.action == menuAction::rollbackBuiltIn)) {
        DestroyWindow(s.mainWindow);
      }
      break;
    case menuAction::startupSettings:
      startupSettings(s);
      break;
    case menuAction::settings:
      showSettings(s);
      break;
    case menuAction::updateMenu:
      menu(s, kMenuUpdate);
      break;
    case menuAction::onlineCheck:
      onlineCheck(s);
      break;
    case menuAction::onlineApply:
      onlineInstall(s);
      break;
    case menuAction::onlinePolicy:
      setOnlinePolicy(s, command.index);
      break;
    case menuAction::chooseCity:
      changeCity(s, command.index);
      show(s);
      break;
    case menuAction::language:
      p.Lang = command.index;
      savePrefs(p);
      invalidate(s);
      break;
    case menuAction::refreshInterval:
      p.RefreshMinutes = kRefreshChoices[static_cast<std::size_t>(command.index)];
      savePrefs(p);
      setPoll(s);
      invalidate(s);
      break;
    case menuAction::alertLead:
      toggleAlertLead(s, alertChoices[static_cast<std::size_t>(command.index)]);
      break;
    case menuAction::customAlerts:
      customAlertDialog(s);
      break;
    case menuAction::alertsOff:
      putAlertLeads(s, {});
      break;
    case menuAction::returnAlert:
      chooseReturnAlert(s, command.index);
      break;
    case menuAction::noticeSwitch:
      toggleNoticeSwitch(s, command.index);
      break;
    case menuAction::savePlace:
      saveCurrentPlace(s);
      break;
    case menuAction::choosePlace:
      chooseSavedPlace(s, static_cast<std::size_t>(command.index));
      break;
    case menuAction::removePlace:
      removeSavedPlace(s, static_cast<std::size_t>(command.index));
      break;
    case menuAction::otherOutages:
      closeSettings(s);
      closePowerWeek(s);
      s.selectedTab = 2;
      show(s);
      refreshIncidents(s, false);
      break;
    case menuAction::powerWeek:
      showPowerWeek(s);
      break;
    case menuAction::powerRecord:
      togglePowerLog(s);
      break;
    case menuAction::powerCsv:
      savePowerCsv(s);
      break;
  }
}

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  shell* s = shellOf(window);
  if (!s || !s->mainWindow) return DefWindowProcW(window, message, wParam, lParam);
  return handle(*s, window, message, wParam, lParam);
}

bool createMainWindow(shell& s, const wchar_t* className) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = wnd;
  windowClass.hInstance = s.moduleHandle;
  windowClass.hIcon = s.brandIcon.get();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className;
  windowClass.hIconSm = s.brandIcon.get();
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  s.mainWindow =
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, kWindowTitle, WS_POPUP, 0, 0,
                      kDesignWidth, kDesignHeight, nullptr, nullptr, s.moduleHandle, &s);
  if (!s.mainWindow) return false;
  s.app.downloads.announceWith([window = s.mainWindow](downloadMessage message) {
    PostMessageW(window, static_cast<UINT>(message), 0, 0);
  });
  readClient(s.mainWindow, s.geo);
  return true;
}

int run(const std::vector<std::string>& args) {
  // The calling thread is the window thread for the life of the process.
  if (updateWorkerMain(args)) return 0;

  const launchOptions launch = launchFromArgs(args);
  if (HWND first = FindWindowW(kWindowClass, nullptr)) {
    if (!launch.hidden) {
      // This process was just started by the user, so it may hand the
      // foreground on; without that Windows refuses the first instance's
      // SetForegroundWindow and the widget shows without being active.
      DWORD firstProcess = 0;
      GetWindowThreadProcessId(first, &firstProcess);
      AllowSetForegroundWindow(firstProcess);
      PostMessageW(first, messageId(windowMessage::show), 0, 0);
    }
    return 0;
  }

  shell s;
  s.scheduleClient = std::make_shared<winhttpClient>();
  s.incidentClient = std::make_shared<winhttpClient>();
  s.app.appPrefs = readPrefs(restore(kSettingsFile), restore(kLegacyQueueFile));
  s.app.currentQueue = currentQueueFor(s.app.appPrefs);
  reloadIncidents(s);
  s.app.schedule.currentSnapshot = restoreSnapshot(s.app.region(), s.app.currentQueue);
  applyTheme(s.theme, s.app.appPrefs.Theme);

  s.moduleHandle = GetModuleHandleW(nullptr);
  s.brandIcon.reset(nativeIcon(s.moduleHandle, 101, 64));
  openPowerLog(s);
  // The first automatic download is timed from the age of the cached schedule.
  s.app.schedule.lastFetchStart = s.app.schedule.currentSnapshot.Saved;
  s.app.online.nextReleaseCheck = clockNow() + kFirstReleaseCheck;

  if (!createMainWindow(s, kWindowClass)) return 0;
  s.taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  // A start by the sign-in entry leaves it as it is; any other start renews
  // an older form of it or takes over one whose program file is gone.
  if (!launch.atSignIn) startupCurrent(true, s.app.lang());
  // The panel is on screen before the rest of the start, which it does not
  // show: the tray icon and the writes of the reminders record and the power
  // log each cost some milliseconds.
  if (!launch.hidden) show(s);
  updateCleanupAfterStart(args);
  if (launch.hidden) s.pendingShowTicks = 3;
  restoreNotices(s);
  startPowerLog(s);
  SetTimer(s.mainWindow, kTickTimer, 5000, nullptr);
  updateTray(s);  // a shown start has put the icon there already
  setPoll(s);
  notify(s);
  const int status = messageLoop();
  // A quit that did not come through WM_DESTROY leaves the window behind:
  // detach it from the shell that is about to go.
  if (IsWindow(s.mainWindow)) SetWindowLongPtrW(s.mainWindow, GWLP_USERDATA, 0);
  return status;
}

}  // namespace kestro::win
