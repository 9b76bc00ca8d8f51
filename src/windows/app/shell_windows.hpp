#pragma once
// The shell object: everything the window thread owns on the Windows side,
// the core's state included. The widget window carries a pointer to it, so
// the window procedure and every handler reach it from the window.

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accessible_windows.hpp"
#include "app_state.hpp"
#include "display_windows.hpp"
#include "http.hpp"
#include "notices.hpp"
#include "panels.hpp"
#include "rounded_windows.hpp"
#include "settings_panel.hpp"
#include "system_calls_windows.hpp"
#include "theme_style_windows.hpp"
#include "tray.hpp"
#include "win_handles.hpp"

namespace kestro::win {

inline constexpr wchar_t kWindowClass[] = L"KestroTray.Ladan.Main";
inline constexpr wchar_t kWindowTitle[] = L"Кестро Tray";

inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT_PTR kPollTimer = 2;

// Members are destroyed in reverse order, `app` last: its download channels
// then cancel and wait for the tasks still running, which hold their own share
// of the client.
struct shell {
  shell() = default;
  shell(const shell&) = delete;
  shell& operator=(const shell&) = delete;

  appState app;
  // The HTTP clients of calendar and region-page downloads, kept for the
  // life of the program.
  std::shared_ptr<httpClient> scheduleClient;
  std::shared_ptr<httpClient> incidentClient;

  HWND mainWindow = nullptr;
  HINSTANCE moduleHandle = nullptr;
  iconHandle brandIcon;
  std::array<iconHandle, 4> trayIcons;
  // The same four at the size of a notification's picture, loaded at the
  // first balloon.
  std::array<iconHandle, 4> balloonIcons;
  UINT taskbarCreatedMessage = 0;
  // When the icon last had a mouse button released (GetTickCount64).
  ULONGLONG trayButtonTick = 0;
  // When the last NIN_KEYSELECT came: Enter on the icon sends it twice.
  ULONGLONG trayKeySelectTick = 0;
  // The widget was opened from the notification area by keyboard: the focus
  // goes back there when it closes.
  bool trayFocusReturn = false;
  bool widgetVisible = false;
  // A menu or dialog is open: losing activation to it must not hide the widget.
  bool modalOpen = false;
  // When losing activation last hid the widget (GetTickCount64). A click on
  // the tray icon takes activation before its button-up arrives, so without
  // this the click that should hide the widget would show it again.
  ULONGLONG deactivationHideTick = 0;
  bool trayIconShown = false;
  trayMemory tray;  // what the icon shows, so unchanged updates cost nothing
  int pendingShowTicks = 0;
  // When a tick last repainted the panel; the next repaints once what the
  // panel shows can have changed (nextChange).
  instant tickPainted{};
  // The balloon last shown: a click on it is answered as its kind says.
  shownNotice lastNotice;

  // Which panel is shown and what has the mouse and the keyboard in it.
  int selectedTab = 0;  // 0 today, 1 tomorrow, 2 other outages
  bool groupPickerOpen = false;
  bool settingsOpen = false;
  bool themePanelOpen = false;  // only over the settings panel
  bool weekOpen = false;        // the power log's week view
  bool mouseTracking = false;   // a WM_MOUSELEAVE has been asked for
  int groupFocus = -1, groupHover = -1;
  int settingsFocus = -1, settingsHover = -1;
  int settingsScroll = 0;  // in cards
  int themeFocus = -1, themeHover = -1;
  int weekFocus = -1, weekHover = -1;
  // What the settings panel's startup field says: read from the registry
  // when the panel opens and after each change, not on every paint.
  startupShown startup = startupShown::notRegistered;
  int navHover = 0;   // kFieldBack or kFieldClose in a covering panel
  int mainHover = 0;  // the main panel's field under the mouse
  // The main panel's keyboard focus (a field id, 0 for none), and whether
  // focus rings show: not until a key is pressed, as in Windows.
  int mainFocus = 0;
  bool focusCues = false;

  geometry geo;
  themeState theme;
  drawingCache drawing;
  accessibleServer accessibility;
};

// The panel on top, for paint, keys, clicks, hover and screen readers.
inline shownPanel shownOf(const shell& s) {
  return topPanel(s.groupPickerOpen, s.settingsOpen, s.themePanelOpen, s.selectedTab, s.weekOpen);
}

// Field `id` of the main panel has the keyboard focus and shows its ring.
inline bool mainFocusShown(const shell& s, int id) {
  return s.focusCues && s.mainFocus == id;
}

// Keeps `modalOpen` set for a scope, so that the widget stays while dialogs
// and boxes take activation from it; the value before is put back after.
class modalScope {
 public:
  explicit modalScope(shell& s) : s_(s), before_(s.modalOpen) { s_.modalOpen = true; }
  ~modalScope() { s_.modalOpen = before_; }
  modalScope(const modalScope&) = delete;
  modalScope& operator=(const modalScope&) = delete;

 private:
  shell& s_;
  bool before_;
};

// The shell of a widget window; nullptr before WM_NCCREATE.
shell* shellOf(HWND window);

// Shows the widget at the corner of the monitor under the mouse pointer.
void show(shell& s);
void hide(shell& s);
// Repaints the whole widget and brings the tray icon up to date.
void invalidate(shell& s);
// Repaints without touching the tray: for changes of look only.
void redrawSettings(shell& s);

// The hover highlight of whichever panel is on top.
// The mouse moved to design point p (or a click landed there).
void updateHover(shell& s, pixelPoint p);
// The mouse left the widget, or the widget was hidden.
void clearHover(shell& s);
// The hover highlight for where the pointer is now. A click may have changed
// what lies under it; and a menu or box that held the mouse meanwhile let it
// leave the widget without the leave message.
void hoverAtPointer(shell& s);

// Builds, shows and carries out popup menu `kind` (popupKind), at `at`
// (screen pixels) where given, else at the pointer or, opened by keyboard,
// under the focused field.
void menu(shell& s, int kind, std::optional<POINT> at = std::nullopt);
// Opens the address in the user's browser.
void openURL(const shell& s, std::string_view address);
// A message box owned by the widget, which stays on show while it is open.
int messageBox(shell& s, std::string_view text, UINT flags,
               const std::wstring& caption = kWindowTitle);

// The record that names the program's one tray icon; the caller adds what it changes.
NOTIFYICONDATAW iconRecord(const shell& s);
// A balloon from the tray icon, with the large form of the state icon the
// tray shows; false when the notification area refused it.
[[nodiscard]] bool balloon(shell& s, std::string_view title, std::string_view text, UINT flags);
// Gives the keyboard focus back to the notification area, where a key on
// the icon took it from.
void returnTrayFocus(const shell& s);
// Copies `text` into a fixed UTF-16 field of `capacity` units, cut short
// where needed but never in the middle of a surrogate pair.
void xstr(wchar_t* field, std::size_t capacity, std::string_view text);

}  // namespace kestro::win
