#pragma once
// The application shell: process entry, the widget window and its procedure,
// the main panel's paint, and the tray. Everything here runs on the window thread.

#include <windows.h>

#include <string>
#include <vector>

#include "shell_windows.hpp"

namespace kestro::win {

// The body of the process entry: `args` are the UTF-8 process arguments,
// element 0 the program path. Returns the exit status (always 0).
int run(const std::vector<std::string>& args);

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a window class of the widget under `className` (the program's
// own, or a test's) and creates the widget window for `s` in it; the window
// is kept in s.mainWindow, sized to the design size; placeWidget shapes it.
// False when either step fails.
bool createMainWindow(shell& s, const wchar_t* className);

// Paints the whole client area onto `dc` as it is at `now`: drawn off-screen
// and copied in one blit, so no frame is ever seen half-drawn.
void panelPaint(shell& s, HDC dc, instant now);

HICON nativeIcon(HINSTANCE module, int resource, int size);

// Brings the tray icon and its tooltip up to date; adds the icon when it is
// missing (at start, or after Explorer restarted).
void updateTray(shell& s);
// Carries out menu command `id`; 0, a dismissed menu, does nothing.
void performMenu(shell& s, int id);

}  // namespace kestro::win
