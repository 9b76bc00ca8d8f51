#pragma once
// The application shell: process entry, the widget window and its procedure.
// Everything here runs on the window thread.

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
// is kept in s.mainWindow. False when either step fails.
bool createMainWindow(shell& s, const wchar_t* className);

HICON nativeIcon(HINSTANCE module, int resource, int size);

}  // namespace kestro::win
