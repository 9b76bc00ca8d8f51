#pragma once
// The shell object: everything the window thread owns on the Windows side,
// the core's state included. The widget window carries a pointer to it, so
// the window procedure and every handler reach it from the window.

#include <windows.h>

#include <array>
#include <memory>

#include "app_state.hpp"
#include "http.hpp"
#include "win_handles.hpp"

namespace kestro::win {

inline constexpr wchar_t kWindowClass[] = L"KestroTray.Ladan.Main";
inline constexpr wchar_t kWindowTitle[] = L"Кестро Tray";

// Private messages of the widget window.
inline constexpr UINT kMsgScheduleResult = 0x8002;
inline constexpr UINT kMsgShow = 0x8003;

inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT_PTR kPollTimer = 2;

// Members are destroyed in reverse order, `app` last: its task runner then
// cancels and waits for the downloads still running, which hold their own
// share of the client.
struct shell {
  shell() = default;
  shell(const shell&) = delete;
  shell& operator=(const shell&) = delete;

  appState app;
  // The HTTP client of calendar downloads, kept for the life of the program.
  std::shared_ptr<httpClient> scheduleClient;

  HWND mainWindow = nullptr;
  HINSTANCE moduleHandle = nullptr;
  iconHandle brandIcon;
  std::array<iconHandle, 4> trayIcons;
  UINT taskbarCreatedMessage = 0;
  bool widgetVisible = false;
  bool trayIconShown = false;
  int pendingShowTicks = 0;
};

// The shell of a widget window; nullptr before WM_NCCREATE.
shell* shellOf(HWND window);

void show(shell& s);
void hide(shell& s);
// Repaints the whole widget and brings the tray icon up to date.
void invalidate(shell& s);

}  // namespace kestro::win
