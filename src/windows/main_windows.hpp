#pragma once
// The application shell: process entry, the widget window and its procedure.
// Everything here runs on the window thread.

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace kestro::win {

inline constexpr wchar_t kWindowClass[] = L"KestroTray.Ladan.Main";
inline constexpr wchar_t kWindowTitle[] = L"Кестро Tray";

// Private messages of the widget window.
inline constexpr UINT kMsgTray = 0x8001;
inline constexpr UINT kMsgScheduleResult = 0x8002;
inline constexpr UINT kMsgShow = 0x8003;
inline constexpr UINT kMsgIncidentResult = 0x8004;
inline constexpr UINT kMsgOnlineResult = 0x8005;

inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT_PTR kPollTimer = 2;

// Shell state.
extern HWND mainWindow;
extern HINSTANCE moduleHandle;
extern HICON brandIcon;
extern std::array<HICON, 4> trayIcons;
extern UINT taskbarCreatedMessage;
extern bool widgetVisible;
extern bool trayIconShown;
extern int pendingShowTicks;
extern std::string currentQueue;

// The body of the process entry: `args` are the UTF-8 process arguments,
// element 0 the program path. Returns the exit status (always 0).
int run(const std::vector<std::string>& args);

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void show();
void hide();
// Repaints the whole widget and brings the tray icon up to date.
void invalidate();

HICON nativeIcon(int resource, int size);

}  // namespace kestro::win
