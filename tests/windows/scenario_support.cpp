#include "scenario_support.hpp"

#include <winhttp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "screenshot.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::testing {

// The input has to be absolute: "/tmp/a" becomes "Z:\tmp\a", while "tmp/a" would give "Z:tmp\a",
// which Windows resolves against the drive's current directory.
std::filesystem::path windowsPath(std::string_view unixPath) {
  std::wstring path = L"Z:" + std::filesystem::path(unixPath).wstring();
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// The whole chord goes out in one SendInput call, so no other input can slip between its events.
// {VK_MENU, VK_F4} makes four: Alt down, F4 down, F4 up, Alt up.
void sendKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    inputs.push_back(down);
  }
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
  }
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  EXPECT_EQ(sent, inputs.size()) << "SendInput failed: " << GetLastError();
}

// With KEYEVENTF_UNICODE the scan code field carries a UTF-16 unit and the virtual key stays 0, so
// the keyboard layout plays no part. A character outside the basic plane goes as its two
// surrogates, each with its own press and release.
void typeText(std::wstring_view text) {
  for (wchar_t c : text) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wScan = inputs[1].ki.wScan = c;
    inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
    inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u) << "SendInput failed: " << GetLastError();
  }
}

HWND taskbar() {
  HWND bar = nullptr;
  // The predicate assigns the handle as it tests it, so the window that ended the wait is the one
  // returned.
  if (eventually([&] { return (bar = FindWindowW(L"Shell_TrayWnd", nullptr)) != nullptr; },
                 std::chrono::seconds(20))) {
    return bar;
  }
  std::ostringstream shown;
  // On a timeout, the classes of the visible top-level windows go into the failure message, to
  // show what was on the desktop instead.
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    wchar_t name[64] = L"";
    GetClassNameW(w, name, 64);
    if (IsWindowVisible(w)) shown << " " << narrow(name);
  }
  ADD_FAILURE() << "no taskbar: is the program on Wine's desktop? Windows shown:" << shown.str();
  return nullptr;
}

RECT trayCell(int index) {
  // Wine lays the tray icons out from the taskbar's right end leftwards, each
  // in a cell of a small icon and a 2-pixel border all round.
  const RECT bar = rectOf(taskbar());
  // With 16-pixel small icons a cell is 20 wide: on a bar ending at x = 1024, cell 0 spans 1004 to
  // 1024 and cell 1 spans 984 to 1004.
  const LONG width = GetSystemMetrics(SM_CXSMICON) + 4;
  const LONG height = GetSystemMetrics(SM_CYSMICON) + 4;
  return {bar.right - (index + 1) * width, bar.top, bar.right - index * width, bar.top + height};
}

void pointAtTrayIcon() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 3, GetSystemMetrics(SM_CYSCREEN) / 3);
  // The pause lets the pointer's absence be noticed; without it the two moves could pass as one
  // and the tray might see no new arrival.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const POINT at = centre(trayCell(0));
  SetCursorPos(at.x, at.y);
  // A move of its own, as a hand on the mouse makes, wakes the tray's tip.
  INPUT nudge{};
  nudge.type = INPUT_MOUSE;
  // Without MOUSEEVENTF_ABSOLUTE the move is relative, a small step from the centre of the cell.
  nudge.mi.dwFlags = MOUSEEVENTF_MOVE;
  nudge.mi.dx = 1;
  SendInput(1, &nudge, sizeof nudge);
}

void clickDesktop() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const HWND desktop = GetDesktopWindow();
  // The first of a few points along the top of the work area that no window
  // covers.
  for (int step = 1; step < 8; ++step) {
    // On a work area 800 wide starting at 0, the points tried are x = 100, 200 and so on to 700,
    // each 24 pixels below the top.
    const POINT p{work.left + (work.right - work.left) * step / 8, work.top + 24};
    if (GetAncestor(WindowFromPoint(p), GA_ROOT) == desktop || WindowFromPoint(p) == desktop) {
      clickAt(p, button::left);
      return;
    }
  }
  ADD_FAILURE() << "windows cover every point of the desktop's top";
}

// Judges by a single pixel, 6 in from the left edge at half height: once it differs from the
// desktop colour, the window is taken as drawn. It therefore suits windows that paint something
// else at that spot.
bool drawn(HWND window, std::chrono::milliseconds limit) {
  const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
  // A COLORREF keeps red in its lowest byte, while the captured pixel is compared as 0xRRGGBB, so
  // the channels are put in that order: RGB(58, 110, 165) is 0xA56E3A as a COLORREF and 0x3A6EA5
  // here.
  const std::uint32_t bare =
      (GetRValue(desktop) << 16) | (GetGValue(desktop) << 8) | GetBValue(desktop);
  return eventually(
      [&] {
        const RECT r = rectOf(window);
        const POINT p{r.left + 6, (r.top + r.bottom) / 2};
        const auto pixel = captureScreen({p.x, p.y, p.x + 1, p.y + 1});
        return IsWindowVisible(window) && pixel && pixel->at(0, 0) != bare;
      },
      limit);
}

bool runOnLinux(const std::string& command) {
  // Wine starts a program of the Linux side as it would a Windows one, but
  // cannot wait for it: the shell around it leaves a file with its status.
  static int runs = 0;
  // The process id and the counter give each run a marker of its own, so a status left by another
  // run is not read as this one's.
  const std::string marker =
      "/tmp/kestro-run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  // The command sits inside double quotes, so a double quote within it would end the shell's
  // argument early. CreateProcessW may write to its command line, hence a modifiable string.
  std::wstring line = wide("Z:\\bin\\sh -c \"" + command + "; echo $? > " + marker + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "the shell did not start: " << GetLastError();
    return false;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  const std::filesystem::path status = windowsPath(marker);
  std::string text;
  const bool ended = eventually(
      [&] {
        text = kestro::testing::readFile(status);
        // The redirection creates the file before echo fills it, so only the closing newline shows
        // that the status is complete.
        return !text.empty() && text.back() == '\n';
      },
      std::chrono::seconds(30));
  std::error_code ignored;
  std::filesystem::remove(status, ignored);
  EXPECT_TRUE(ended && text == "0\n") << command << " failed: " << text;
  return ended && text == "0\n";
}

void pointAt(POINT screen) {
  // Wine moves the X pointer along, and the X server's report of an earlier
  // move can arrive after this one and take the pointer back there: the
  // pointer is in place once it has stayed there a while. It is put back
  // only now and then, since every move brings a report of its own.
  SetCursorPos(screen.x, screen.y);
  auto placedAt = std::chrono::steady_clock::now();
  int stayed = 0;
  const bool placed = eventually([&] {
    POINT now{};
    GetCursorPos(&now);
    // Three polls in a row must find the pointer in place, about 80 ms from first to third; one
    // that finds it elsewhere starts the count again.
    if (now.x == screen.x && now.y == screen.y) return ++stayed >= 3;
    stayed = 0;
    if (std::chrono::steady_clock::now() - placedAt > std::chrono::milliseconds(500)) {
      SetCursorPos(screen.x, screen.y);
      placedAt = std::chrono::steady_clock::now();
    }
    return false;
  });
  EXPECT_TRUE(placed) << "the pointer does not stay at " << screen.x << "," << screen.y;
}

void click(button which) {
  // Each press and release carries the place it happens at, as a mouse's
  // do: a late report of an earlier pointer move cannot put the release
  // anywhere else.
  POINT at{};
  GetCursorPos(&at);
  const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[2]{};
  for (INPUT& each : inputs) {
    each.type = INPUT_MOUSE;
    // Absolute mouse positions run from 0 to 65535 across the primary screen: at a width of 1024,
    // x = 0 maps to 0 and x = 1023 to 65535.
    each.mi.dx = MulDiv(at.x, 65535, width - 1);
    each.mi.dy = MulDiv(at.y, 65535, height - 1);
  }
  const DWORD place = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[0].mi.dwFlags =
      place | (which == button::left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
  inputs[1].mi.dwFlags = place | (which == button::left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
  EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u) << "SendInput failed: " << GetLastError();
}

void clickAt(POINT screen, button which) {
  pointAt(screen);
  click(which);
}

RECT rectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Needs at least one part, since the first seeds the union. Parts {10,10,50,50} and {40,40,90,60}
// with margin 20 join to {10,10,90,60}, grow to {-10,-10,110,80} and are clipped to {0,0,110,80}.
RECT around(std::initializer_list<RECT> parts, int margin) {
  RECT out = *parts.begin();
  for (const RECT& r : parts) UnionRect(&out, &out, &r);
  InflateRect(&out, margin, margin);
  out.left = std::max(out.left, 0L);
  out.top = std::max(out.top, 0L);
  out.right = std::min(out.right, static_cast<LONG>(GetSystemMetrics(SM_CXSCREEN)));
  out.bottom = std::min(out.bottom, static_cast<LONG>(GetSystemMetrics(SM_CYSCREEN)));
  return out;
}

std::vector<HWND> openMenus() {
  std::vector<HWND> menus;
  // Each search resumes after the menu found last, and a null handle ends the walk. Hidden menu
  // windows are passed over.
  for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
       menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
    if (IsWindowVisible(menu)) menus.push_back(menu);
  }
  // Windows come top first, and each submenu opens above its parent.
  std::reverse(menus.begin(), menus.end());
  return menus;
}

std::optional<HWND> openMenu(std::chrono::milliseconds limit) {
  std::vector<HWND> menus;
  if (!eventually([&] { return !(menus = openMenus()).empty(); }, limit)) return std::nullopt;
  return menus.front();
}

bool menuClosed() {
  return eventually([] { return openMenus().empty(); });
}

namespace {

// What the open menus show: their windows and pixels.
struct menuLook {
  std::vector<HWND> menus;
  std::optional<image> pixels;
  // Handles and pixels both count, so a new submenu and a moved highlight each make a different
  // look. Two looks without menus are equal, as neither has pixels.
  bool operator==(const menuLook&) const = default;
};

menuLook lookOfMenus() {
  menuLook look{openMenus(), std::nullopt};
  if (look.menus.empty()) return look;
  // One capture spans all the menus, so anything changing between them within that rectangle also
  // changes the look.
  RECT all = rectOf(look.menus.front());
  for (HWND menu : look.menus) {
    const RECT r = rectOf(menu);
    UnionRect(&all, &all, &r);
  }
  look.pixels = captureScreen(all);
  return look;
}

}  // namespace

// The key must have a visible effect: one that changes nothing is pressed twice, 4 seconds apart,
// and then reported as not taken.
bool menuKey(WORD key) {
  const menuLook before = lookOfMenus();
  for (int attempt = 0; attempt < 2; ++attempt) {
    sendKeys({key});
    // Only a key the menu never saw is pressed again: a slow menu that is
    // pressed twice would land on the wrong item.
    if (eventually([&] { return lookOfMenus() != before; }, std::chrono::seconds(4))) {
      // Let the menu finish drawing what the key did before the next key.
      std::optional<menuLook> last;
      eventually([&] {
        menuLook now = lookOfMenus();
        // Steady means two successive polls with the same look, so the first can never pass. The
        // outcome of this wait is not used: the key has already been taken.
        const bool steady = last && now == *last;
        last = std::move(now);
        return steady;
      });
      return true;
    }
  }
  ADD_FAILURE() << "the menu did not take key " << key;
  return false;
}

bool menuKeys(std::initializer_list<WORD> keys) {
  // all_of stops at the first failure, so later keys are not sent to a menu in an unexpected
  // state.
  return std::all_of(keys.begin(), keys.end(), menuKey);
}

// Only the closing of every menu counts as success, so this is for items that end the menu. On an
// item that opens a submenu, the second Enter would land in that submenu.
bool menuChoose() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sendKeys({VK_RETURN});
    if (eventually([] { return openMenus().empty(); }, std::chrono::milliseconds(1500))) {
      return true;
    }
  }
  ADD_FAILURE() << "the menu did not take Enter";
  return false;
}

POINT menuItemPoint(HWND menu, int index, int count) {
  const RECT r = rectOf(menu);
  const LONG height = r.bottom - r.top;
  // Item i has its middle at (2i + 1) / (2 · count) of the height: in a menu 100 high with 5
  // items, item 0 is at 10 and item 2 at 50. The count must not be 0.
  return {(r.left + r.right) / 2,
          r.top + static_cast<LONG>(height * (2 * index + 1) / (2 * count))};
}

std::optional<std::string> signInEntry() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
    return std::nullopt;
  }
  const ownedHandle reading(readEnd);
  ownedHandle writing(writeEnd);
  // The pipe was created with both ends inheritable; the child needs just the write end, so the
  // read end is withdrawn before it starts.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  std::wstring command =
      L"reg.exe query \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" /v KestroTray";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "reg.exe did not start: " << GetLastError();
    return std::nullopt;
  }
  const ownedHandle child(process.hProcess), thread(process.hThread);
  writing.reset();  // reg.exe holds the only write end: reading ends when it does
  std::string output;
  char piece[512];
  DWORD read = 0;
  // The output is drained before the wait for the exit: a child blocked on a full pipe would never
  // end. Once the write end is closed, ReadFile fails and the loop stops.
  while (ReadFile(reading.get(), piece, sizeof piece, &read, nullptr) && read > 0) {
    output.append(piece, read);
  }
  WaitForSingleObject(child.get(), 10000);
  // Starting from 1 makes a failed status query count as a failure. A child still running after
  // the wait reports STILL_ACTIVE, which is not 0 either.
  DWORD status = 1;
  GetExitCodeProcess(child.get(), &status);
  if (status != 0) return std::nullopt;

  // "    KestroTray    REG_SZ    <data>"
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto name = line.find("KestroTray");
    const auto type = line.find("REG_SZ", name == std::string::npos ? 0 : name);
    if (name == std::string::npos || type == std::string::npos) continue;
    // Skips the 6 characters of "REG_SZ" and the padding after it; spaces inside the data are
    // kept. An entry with no data gives "", unlike a missing one.
    const auto data = line.find_first_not_of(' ', type + 6);
    return data == std::string::npos ? "" : line.substr(data);
  }
  ADD_FAILURE() << "reg.exe printed no value line:\n" << output;
  return std::nullopt;
}

POINT centre(const RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A failure to get through gives status 0 and the name of the failed call. An HTTP error such as
// 404 is an ordinary answer, left to the caller to judge.
answer standin(const wchar_t* verb, const std::string& object, const std::string& body) {
  const std::string_view host = build::scheduleServiceHost;  // "localhost:47443"
  const auto colon = host.rfind(':');
  const std::wstring name = wide(host.substr(0, colon));
  const auto port = static_cast<INTERNET_PORT>(std::stoi(std::string(host.substr(colon + 1))));
  // Reads GetLastError itself, so it has to be called straight after the failing call, before
  // anything else can overwrite the code.
  const auto failed = [](const char* call) {
    return answer{0, std::string(call) + " failed: " + std::to_string(GetLastError())};
  };
  const internetHandle session(
      WinHttpOpen(L"kestro-scenario-test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
  if (!session) return failed("WinHttpOpen");
  const internetHandle connection(WinHttpConnect(session.get(), name.c_str(), port, 0));
  if (!connection) return failed("WinHttpConnect");
  const internetHandle request(
      WinHttpOpenRequest(connection.get(), verb, wide(object).c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request) return failed("WinHttpOpenRequest");
  const auto size = static_cast<DWORD>(body.size());
  // The body goes along with the headers, its size given both as the part sent now and as the
  // total, so no separate write follows.
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          const_cast<char*>(body.data()), size, size, 0)) {
    return failed("WinHttpSendRequest");
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return failed("WinHttpReceiveResponse");
  answer out;
  DWORD length = sizeof out.status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &out.status, &length,
                           WINHTTP_NO_HEADER_INDEX)) {
    return failed("WinHttpQueryHeaders");
  }
  char piece[512];
  DWORD read = 0;
  while (WinHttpReadData(request.get(), piece, sizeof piece, &read) && read > 0) {
    out.body.append(piece, read);
  }
  return out;
}

std::string feedPath(std::string_view region, std::string_view group) {
  return "/" + std::string(region) + "/" + std::string(group) + "/calendar.ics";
}

long long feedRequests(std::string_view region, std::string_view group) {
  // For "kyiv" and "3.1" the object asked for is "/_standin/requests?path=/kyiv/3.1/calendar.ics";
  // the body is the bare number.
  const answer a = standin(L"GET", "/_standin/requests?path=" + feedPath(region, group));
  EXPECT_EQ(a.status, 200u) << a.body;
  return a.status == 200 ? std::atoll(a.body.c_str()) : -1;
}

// The caller owns the returned handle, and endProgram closes it. The program's path is quoted
// here, but the arguments are passed on as they are, so any quoting in them is the caller's.
HANDLE startProgram(std::string_view program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + windowsPath(program).wstring() + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  DWORD failure = 0;
  // Wine has been seen to fail a start with an internal error once in a
  // while, right after another prefix's run; a second try starts it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
      CloseHandle(process.hThread);
      return process.hProcess;
    }
    failure = GetLastError();
    // Any other error would come back the same, so it ends the attempts at once.
    if (failure != ERROR_INTERNAL_ERROR) break;
    Sleep(500);
  }
  ADD_FAILURE() << "CreateProcessW failed: " << failure;
  return nullptr;
}

void endProgram(HANDLE& process, HWND window) {
  if (!process) return;
  // The window must belong to the program: with a null window the message would go to this
  // thread's own queue.
  PostMessageW(window, WM_QUIT, 0, 0);
  if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program did not end";
    TerminateProcess(process, 1);
    // TerminateProcess returns before the process is gone, so its end is waited for as well.
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
  process = nullptr;
}

void prepareScenarios(const char* what, std::string_view screenshotFolder) {
  static bool prepared = false;
  // Only the first call has any effect; a later one with another label or folder changes nothing.
  if (prepared) return;
  prepared = true;
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  AllowSetForegroundWindow(ASFW_ANY);
  std::filesystem::create_directories(windowsPath(screenshotFolder));
  // A string_view need not end in a null, so its length is passed as the precision.
  std::printf("%s screenshots: %.*s\n", what, static_cast<int>(screenshotFolder.size()),
              screenshotFolder.data());
}

}  // namespace kestro::testing
