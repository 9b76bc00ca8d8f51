#pragma once
// The application shell: process entry, the widget window and its procedure,
// the main panel's paint, and the tray. Everything here runs on the window thread.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell_windows.hpp"

namespace kestro::win {

// The body of the process entry: `args` are the UTF-8 process arguments,
// element 0 the program path. Returns the exit status (always 0).
int run(const std::vector<std::string>& args);

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a window class of the widget under `className` (the program's
// own, or a test's) and creates the widget window for `s` in it; the window
// is kept in s.mainWindow, sized to the design size and shaped. False when
// either step fails.
bool createMainWindow(shell& s, const wchar_t* className);

// Paints the whole client area onto `dc`: drawn off-screen and copied in one
// blit, so no frame is ever seen half-drawn.
void panelPaint(shell& s, HDC dc);

HICON nativeIcon(HINSTANCE module, int resource, int size);

// Brings the tray icon and its tooltip up to date.
void updateTray(shell& s);
// Opens popup menu `kind` (0 tray, 2 places, 3 refresh interval).
void menu(shell& s, int kind);
void openURL(std::string_view address);

}  // namespace kestro::win
