// Start-up time of Windows programs, measured from outside and the same way
// for each: from CreateProcessW until the program's window is visible and a
// body pixel of it on screen shows the panel's body colour.
//   start_bench RUNS PROGRAM...
// Each program is started RUNS times, the programs taking turns so that a
// drift of the machine's load touches them alike; one untimed start of each
// comes first. Every start gets an empty AppData folder of its own. Prints
// the median, lowest and highest time per program and each program's times
// against the first program's.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "wine_timing.hpp"

namespace {

using kestro::bench::median;
using kestro::bench::nowMs;

// The widget body of the dark theme, the placeholder panel's background and
// the yardstick's fill; any of them at the probe point counts as painted.
constexpr COLORREF kBodyColours[] = {RGB(0x11, 0x15, 0x22), RGB(0x17, 0x1B, 0x22)};
constexpr double kTimeoutMs = 30000;

using awarenessSetter = BOOL(WINAPI*)(HANDLE);

struct timing {
  double shownMs = 0;
  double paintedMs = 0;
};

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// This process's environment with AppData pointing at `appData`, as a block
// for CreateProcessW.
std::wstring environmentWith(const std::wstring& appData) {
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
      const wchar_t* equals = std::wcschr(entry + 1, L'=');
      std::wstring name(entry, equals ? equals : entry);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
      if (name == L"APPDATA") continue;
      block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  block.append(L"AppData=").append(appData).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

struct windowSearch {
  DWORD processId = 0;
  HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<windowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND visibleWindowOf(DWORD processId) {
  windowSearch search{processId, nullptr};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A point of the panel body: left of every card and between the headline card
// and the timeline, clear of the edge and the rounded corners.
POINT probePoint(const RECT& frame) {
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  return {frame.left + std::max<LONG>(width * 6 / 440, 3), frame.top + height * 245 / 475};
}

bool isBody(COLORREF colour) {
  return std::find(std::begin(kBodyColours), std::end(kBodyColours), colour) !=
         std::end(kBodyColours);
}

COLORREF screenPixel(POINT at) {
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// One start of `program`; false when it does not paint in time.
bool timeStart(const std::wstring& program, const std::filesystem::path& appData, timing& out,
               POINT& probed) {
  std::filesystem::create_directories(appData);
  std::wstring environment = environmentWith(appData.wstring());
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};

  const double start = nowMs();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "start_bench: CreateProcessW %s failed: %lu\n", utf8(program).c_str(),
                 GetLastError());
    return false;
  }
  bool painted = false;
  out = {};
  while (nowMs() - start < kTimeoutMs) {
    if (HWND window = visibleWindowOf(process.dwProcessId)) {
      if (out.shownMs == 0) out.shownMs = nowMs() - start;
      RECT frame{};
      GetWindowRect(window, &frame);
      probed = probePoint(frame);
      if (isBody(screenPixel(probed))) {
        out.paintedMs = nowMs() - start;
        painted = true;
        break;
      }
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (!painted) {
    std::fprintf(stderr, "start_bench: %s showed no painted body within %.0f ms\n",
                 utf8(program).c_str(), kTimeoutMs);
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The next start must not read this window's pixels: wait until the screen
  // behind it no longer shows the body colour.
  for (int i = 0; i < 2000 && isBody(screenPixel(probed)); ++i) Sleep(1);
  Sleep(200);
  std::error_code ignored;
  std::filesystem::remove_all(appData, ignored);
  return painted;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: start_bench RUNS PROGRAM...\n");
    return 2;
  }
  const int runs = std::max(1, _wtoi(argv[1]));
  std::vector<std::wstring> programs(argv + 2, argv + argc);
  // Window rectangles and screen pixels in device pixels at any DPI.
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto set = reinterpret_cast<awarenessSetter>(
            reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")))) {
      set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
  }

  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::filesystem::path scratch =
      std::filesystem::path(temp) / ("kestro-start-bench-" + std::to_string(GetCurrentProcessId()));

  std::vector<std::vector<timing>> timings(programs.size());
  POINT probed{};
  for (int run = -1; run < runs; ++run) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      timing t;
      const auto appData = scratch / ("run" + std::to_string(run + 1) + "-" + std::to_string(p));
      if (!timeStart(programs[p], appData, t, probed)) return 1;
      if (run >= 0) timings[p].push_back(t);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);

  std::printf("start-up until the window shows its painted body, %d runs each (ms):\n", runs);
  std::printf("  %-28s %9s %9s %9s %9s\n", "program", "shown", "painted", "lowest", "highest");
  std::vector<double> medians;
  std::vector<double> lowest;
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::vector<double> shown;
    std::vector<double> painted;
    for (const timing& t : timings[p]) {
      shown.push_back(t.shownMs);
      painted.push_back(t.paintedMs);
    }
    medians.push_back(median(painted));
    lowest.push_back(*std::min_element(painted.begin(), painted.end()));
    const std::string name = std::filesystem::path(programs[p]).filename().string();
    std::printf("  %-28s %9.1f %9.1f %9.1f %9.1f\n", name.c_str(), median(shown), medians.back(),
                lowest.back(), *std::max_element(painted.begin(), painted.end()));
  }
  // The lowest time is the one least touched by other work on the machine.
  for (std::size_t p = 1; p < programs.size(); ++p) {
    const std::string name = std::filesystem::path(programs[p]).filename().string();
    std::printf("  %s against %s: %.2f x (medians), %.2f x (lowest)\n", name.c_str(),
                std::filesystem::path(programs[0]).filename().string().c_str(),
                medians[p] / medians[0], lowest[p] / lowest[0]);
  }
  return 0;
}
