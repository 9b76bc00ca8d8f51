#pragma once
// What the end-to-end scenarios share: paths as Wine shows them, waiting on
// a condition, real keyboard and mouse input, and the stand-in's control
// requests.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestro::testing {

// A path of the Linux side as Wine's Z: drive shows it.
std::filesystem::path windowsPath(std::string_view unixPath);

// Polls `done` until it holds or the time is up, keeping this thread's own
// windows answering meanwhile.
template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

// The keys pressed together and released in reverse order, as Alt+F4.
void sendKeys(std::initializer_list<WORD> keys);
// Runs `command` (shell words; quote with single quotes) with the Linux
// side's /bin/sh and waits for it; true when it ended with status 0.
bool runOnLinux(const std::string& command);

enum class button { left, right };
void pointAt(POINT screen);
// A click where the pointer is.
void click(button which = button::left);
void clickAt(POINT screen, button which);
POINT centre(const RECT& r);

RECT rectOf(HWND window);
// The smallest rectangle holding every part, grown by `margin` and kept on the screen.
RECT around(std::initializer_list<RECT> parts, int margin);

// Text typed as a user types it, character by character into the window
// with the keyboard focus. Like sendKeys it goes through Wine's own input
// queue to the foreground window, whichever X window holds the X focus.
void typeText(std::wstring_view text);

// --- Wine's desktop: a taskbar along the bottom, the tray at its right end ---

// The taskbar, once the desktop shows it.
HWND taskbar();
// Cell `index` of the taskbar's notification area, counted from its right end.
RECT trayCell(int index = 0);
// Brings the pointer to the tray icon in cell 0 anew, from a third of the
// way across the screen: the tray reads its tooltip when the pointer comes,
// so a pointer that stays shows no new tip.
void pointAtTrayIcon();
// A click on the bare desktop, away from every window: what a user's "click
// elsewhere" is.
void clickDesktop();
// Waits until `window` shows on the screen, not only to Win32: the desktop
// maps a window shown a moment later, and until then shows itself, and takes
// the clicks, where the window is.
bool drawn(HWND window, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Popup menus ("#32768" windows) on show, the first opened first.
std::vector<HWND> openMenus();
// The first popup menu, once one is on show.
std::optional<HWND> openMenu(std::chrono::milliseconds limit = std::chrono::seconds(5));
// Waits until no popup menu is on show.
bool menuClosed();
// Presses a key in the open menus and waits until they show it (a new
// highlight, a submenu, or the menus closing). Wine now and then drops a key
// typed into a menu; a dropped key is pressed once more.
bool menuKey(WORD key);
// menuKey for each key in turn; false at the first the menus did not take.
bool menuKeys(std::initializer_list<WORD> keys);
// Enter on the highlighted item, once more if the menus stay open.
bool menuChoose();
// The middle of item `index` of a menu of `count` items of one height.
POINT menuItemPoint(HWND menu, int index, int count);

// The program's sign-in entry as Wine's own reg.exe prints it, apart from
// the program's code; nullopt when there is none.
std::optional<std::string> signInEntry();

// One request to the loopback stand-in of the demo build's hosts.
struct answer {
  DWORD status = 0;  // 0 when the request failed
  std::string body;  // or what went wrong
};
answer standin(const wchar_t* verb, const std::string& object, const std::string& body = {});

// "/<region>/<group>/calendar.ics"
std::string feedPath(std::string_view region, std::string_view group);
// How many requests that feed has had since the stand-in started; −1 when
// the stand-in did not say.
long long feedRequests(std::string_view region, std::string_view group);

// Starts the program at `program` (a Linux path) with `arguments`; its
// process handle, or nullptr after reporting the failure.
HANDLE startProgram(std::string_view program, const std::wstring& arguments);

// Asks the program to end as its message loop would and waits for it,
// ending it by force when it does not; the handle is closed and cleared.
void endProgram(HANDLE& process, HWND window);

// Once per test program: window and screen coordinates in physical pixels,
// as the per-monitor aware program sees them; the right to hand the widget
// the foreground, as the user bringing it back would; and the screenshot
// folder, made and named on the output.
void prepareScenarios(const char* what, std::string_view screenshotFolder);

}  // namespace kestro::testing
