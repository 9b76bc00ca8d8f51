#include "main_windows.hpp"

#include <shellapi.h>

#include "cadence_windows.hpp"
#include "http_windows.hpp"
#include "launch.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "time.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

namespace {

constexpr int kDesignWidth = 440;
constexpr int kDesignHeight = 475;

// Shows the widget after three ticks when a hidden start got no tray icon,
// so that the program can never be running with no way to reach it.
void countDownPendingShow(shell& s) {
  if (s.pendingShowTicks <= 0) return;
  if (s.trayIconShown) {
    s.pendingShowTicks = 0;
    return;
  }
  if (--s.pendingShowTicks == 0 && !s.widgetVisible) show(s);
}

void onTick(shell& s) {
  invalidate(s);
  countDownPendingShow(s);
}

void shutdown(shell& s) {
  stopPoll(s);
  cancelFetch(s.app.schedule);
  NOTIFYICONDATAW iconData{};
  iconData.cbSize = sizeof iconData;
  iconData.hWnd = s.mainWindow;
  iconData.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &iconData);
  PostQuitMessage(0);
}

// Until the panel is drawn by its own code, the widget shows the brand mark
// and the place it follows on a plain background.
void paint(shell& s, HDC dc) {
  RECT client{};
  GetClientRect(s.mainWindow, &client);
  const brushHandle background(CreateSolidBrush(RGB(0x17, 0x1B, 0x22)));
  FillRect(dc, &client, background.get());
  if (s.brandIcon) DrawIconEx(dc, 24, 22, s.brandIcon.get(), 40, 40, 0, nullptr, DI_NORMAL);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xF2, 0xF4, 0xF8));
  std::wstring title = wide(std::string(name(city(s.app.appPrefs.City), s.app.lang())));
  if (!s.app.currentQueue.empty()) title += L"  ·  " + wide(s.app.currentQueue);
  RECT line{80, 30, client.right - 16, 60};
  DrawTextW(dc, title.c_str(), -1, &line, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);

  SetTextColor(dc, RGB(0xB8, 0xC0, 0xCC));
  int y = 84;
  auto write = [&](const std::wstring& text) {
    RECT row{24, y, client.right - 16, y + 22};
    DrawTextW(dc, text.c_str(), -1, &row, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    y += 24;
  };
  if (s.app.schedule.fetching) write(L"…");
  for (const slot& each : slotsFor(clockNow(), s.app.schedule.currentSnapshot.Slots)) {
    write(wide(times(each)) + (each.Possible ? L"  ?" : L""));
  }
}

LRESULT handle(shell& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (s.taskbarCreatedMessage != 0 && message == s.taskbarCreatedMessage) {
    s.trayIconShown = false;
    return 0;
  }
  switch (message) {
    case WM_DESTROY:
      shutdown(s);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      if (HDC dc = BeginPaint(window, &ps)) paint(s, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      hide(s);  // closing never ends the program
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kPollTimer) onPoll(s);
      if (wParam == kTickTimer) onTick(s);
      return 0;
    case kMsgScheduleResult:
      takeScheduleResult(s);
      return 0;
    case kMsgShow:
      show(s);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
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

HICON nativeIcon(HINSTANCE module, int resource, int size) {
  return static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0));
}

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  shell* s = shellOf(window);
  if (!s) return DefWindowProcW(window, message, wParam, lParam);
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
  return s.mainWindow != nullptr;
}

int run(const std::vector<std::string>& args) {
  // The calling thread is the window thread for the life of the process.
  if (isUpdateWorker(args)) return 0;  // the update worker arrives with the updater

  const launchOptions launch = launchFromArgs(args);
  if (HWND first = FindWindowW(kWindowClass, nullptr)) {
    if (!launch.hidden) PostMessageW(first, kMsgShow, 0, 0);
    return 0;
  }

  shell s;
  s.scheduleClient = std::make_shared<winhttpClient>();
  s.app.appPrefs = readPrefs(restore(kSettingsFile), restore(kLegacyQueueFile));
  s.app.currentQueue = currentQueueFor(s.app.appPrefs);
  // The incident cache is restored here once incidents arrive.
  s.app.schedule.currentSnapshot = restoreSnapshot(s.app.region(), s.app.currentQueue);
  // The theme is applied here once themes arrive.

  s.moduleHandle = GetModuleHandleW(nullptr);
  s.brandIcon.reset(nativeIcon(s.moduleHandle, 101, 64));
  int smallIcon = GetSystemMetrics(SM_CXSMICON);
  if (smallIcon < 16 || smallIcon > 96) smallIcon = 16;
  int resource = 102;
  for (iconHandle& icon : s.trayIcons) {
    icon.reset(nativeIcon(s.moduleHandle, resource++, smallIcon));
    if (!icon) icon.reset(nativeIcon(s.moduleHandle, 101, smallIcon));
  }

  if (!createMainWindow(s, kWindowClass)) return 0;
  // The client size and the rounded shape are set here once geometry arrives.
  s.taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  // The clean-up after an update and the renewal of the sign-in entry (unless
  // started at sign-in) run here once the updater and sign-in startup arrive.
  if (launch.hidden) s.pendingShowTicks = 3;
  // The record of reminders shown is restored here once reminders arrive.
  // The first automatic download is timed from the age of the cached schedule.
  s.app.schedule.lastFetchStart = s.app.schedule.currentSnapshot.Saved;
  // The first release check is timed here once online updates arrive.
  SetTimer(s.mainWindow, kTickTimer, 5000, nullptr);
  invalidate(s);
  setPoll(s);
  // The first reminder check runs here once reminders arrive.
  if (!launch.hidden) show(s);
  return messageLoop();
}

}  // namespace kestro::win
