#include "main_windows.hpp"

#include <shellapi.h>

#include "cadence_windows.hpp"
#include "launch.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

HWND mainWindow = nullptr;
HINSTANCE moduleHandle = nullptr;
HICON brandIcon = nullptr;
std::array<HICON, 4> trayIcons{};
UINT taskbarCreatedMessage = 0;
bool widgetVisible = false;
bool trayIconShown = false;
int pendingShowTicks = 0;
std::string currentQueue;

namespace {

HCURSOR arrowCursor = nullptr;

constexpr int kDesignWidth = 440;
constexpr int kDesignHeight = 475;

// Shows the widget after three ticks when a hidden start got no tray icon,
// so that the program can never be running with no way to reach it.
void countDownPendingShow() {
  if (pendingShowTicks <= 0) return;
  if (trayIconShown) {
    pendingShowTicks = 0;
    return;
  }
  if (--pendingShowTicks == 0 && !widgetVisible) show();
}

void onTick() {
  invalidate();
  countDownPendingShow();
}

void shutdown() {
  stopPoll();
  cancelFetch(schedule);
  NOTIFYICONDATAW iconData{};
  iconData.cbSize = sizeof iconData;
  iconData.hWnd = mainWindow;
  iconData.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &iconData);
  for (HICON& icon : trayIcons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
  if (brandIcon) DestroyIcon(brandIcon);
  brandIcon = nullptr;
  PostQuitMessage(0);
}

// Until the panel is drawn by its own code, the widget shows the brand mark
// and the place it follows on a plain background.
void paint(HDC dc) {
  RECT client{};
  GetClientRect(mainWindow, &client);
  HBRUSH background = CreateSolidBrush(RGB(0x17, 0x1B, 0x22));
  FillRect(dc, &client, background);
  DeleteObject(background);
  if (brandIcon) DrawIconEx(dc, 24, 22, brandIcon, 40, 40, 0, nullptr, DI_NORMAL);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xF2, 0xF4, 0xF8));
  std::wstring title = wide(std::string(name(city(appPrefs.City))));
  if (!currentQueue.empty()) title += L"  ·  " + wide(currentQueue);
  RECT line{80, 30, client.right - 16, 60};
  DrawTextW(dc, title.c_str(), -1, &line, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);

  SetTextColor(dc, RGB(0xB8, 0xC0, 0xCC));
  int y = 84;
  auto write = [&](const std::wstring& text) {
    RECT row{24, y, client.right - 16, y + 22};
    DrawTextW(dc, text.c_str(), -1, &row, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    y += 24;
  };
  if (schedule.fetching) write(L"…");
  for (const slot& s : slotsFor(std::chrono::system_clock::now(), schedule.currentSnapshot.Slots)) {
    write(wide(times(s)) + (s.Possible ? L"  ?" : L""));
  }
}

bool registerWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = wnd;
  windowClass.hInstance = moduleHandle;
  windowClass.hIcon = brandIcon;
  windowClass.hCursor = arrowCursor;
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIconSm = brandIcon;
  return RegisterClassExW(&windowClass) != 0;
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

HICON nativeIcon(int resource, int size) {
  return static_cast<HICON>(
      LoadImageW(moduleHandle, MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0));
}

void show() {
  ShowWindow(mainWindow, SW_SHOW);
  widgetVisible = true;
  SetForegroundWindow(mainWindow);
  invalidate();
}

void hide() {
  widgetVisible = false;
  ShowWindow(mainWindow, SW_HIDE);
}

void invalidate() {
  if (mainWindow) InvalidateRect(mainWindow, nullptr, FALSE);
}

LRESULT CALLBACK wnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (taskbarCreatedMessage != 0 && message == taskbarCreatedMessage) {
    trayIconShown = false;
    return 0;
  }
  switch (message) {
    case WM_DESTROY:
      shutdown();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      if (HDC dc = BeginPaint(window, &ps)) paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      hide();  // closing never ends the program
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kPollTimer) onPoll();
      if (wParam == kTickTimer) onTick();
      return 0;
    case kMsgScheduleResult:
      takeScheduleResult();
      return 0;
    case kMsgShow:
      show();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int run(const std::vector<std::string>& args) {
  // The calling thread is the window thread for the life of the process.
  if (isUpdateWorker(args)) return 0;  // the update worker arrives with the updater

  const launchOptions launch = launchFromArgs(args);
  if (HWND first = FindWindowW(kWindowClass, nullptr)) {
    if (!launch.hidden) PostMessageW(first, kMsgShow, 0, 0);
    return 0;
  }

  appPrefs = readPrefs(restore(kSettingsFile), restore(kLegacyQueueFile));
  currentQueue = currentQueueFor(appPrefs);
  // The incident cache is restored here once incidents arrive.
  schedule.currentSnapshot = restoreSnapshot(city(appPrefs.City).region, currentQueue);
  // The theme is applied here once themes arrive.

  moduleHandle = GetModuleHandleW(nullptr);
  arrowCursor = LoadCursorW(nullptr, IDC_ARROW);
  brandIcon = nativeIcon(101, 64);
  int smallIcon = GetSystemMetrics(SM_CXSMICON);
  if (smallIcon < 16 || smallIcon > 96) smallIcon = 16;
  int resource = 102;
  for (HICON& icon : trayIcons) {
    icon = nativeIcon(resource++, smallIcon);
    if (!icon) icon = nativeIcon(101, smallIcon);
  }

  if (!registerWindowClass()) return 0;
  mainWindow =
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass, kWindowTitle, WS_POPUP, 0, 0,
                      kDesignWidth, kDesignHeight, nullptr, nullptr, moduleHandle, nullptr);
  if (!mainWindow) return 0;
  // The client size and the rounded shape are set here once geometry arrives.
  taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  // The clean-up after an update and the renewal of the sign-in entry (unless
  // started at sign-in) run here once the updater and sign-in startup arrive.
  if (launch.hidden) pendingShowTicks = 3;
  // The record of reminders shown is restored here once reminders arrive.
  // The first automatic download is timed from the age of the cached schedule.
  schedule.lastFetchStart = schedule.currentSnapshot.Saved;
  // The first release check is timed here once online updates arrive.
  SetTimer(mainWindow, kTickTimer, 5000, nullptr);
  invalidate();
  setPoll();
  // The first reminder check runs here once reminders arrive.
  if (!launch.hidden) show();
  return messageLoop();
}

}  // namespace kestro::win
