// The widget window in-process under Wine: its procedure's routing of keys,
// activation, ticks and DPI changes, its placement, what one paint puts on
// the pixels, and that painting holds no GDI object beyond its caches.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "display.hpp"
#include "headline.hpp"
#include "main_windows.hpp"
#include "notices.hpp"
#include "settings_panel_windows.hpp"
#include "test_support.hpp"
#include "themes.hpp"
#include "tray.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

// Each test gets a real but still hidden main window with a fixed city, queue and day of outages.
// Tests then send messages straight to its procedure or call the win functions, and read the
// results from the shell state, the window or painted pixels.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    s_.app.appPrefs.City = "kyiv";
    s_.app.appPrefs.RefreshMinutes = 0;  // nothing downloads here
    s_.app.currentQueue = "3.1";
    const instant today = day(clockNow());
    // The day has one definite outage from 8 to 12 and one possible outage from 18 to 20; the last
    // flag marks the possible one. Times are relative to the start of today, so the bars land in
    // the same place whenever the test runs.
    s_.app.schedule.currentSnapshot = {
        "kyiv",
        "3.1",
        clockNow(),
        {{today + 8h, today + 12h, false}, {today + 18h, today + 20h, true}}};
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.Panel"));
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    // Takes the quit message off this thread's queue; left there, it would end the first message
    // loop of a later test, such as a menu's or a message box's.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  // SendMessage to a window of the same thread calls its procedure directly, so the effects are in
  // place when this returns.
  LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(s_.mainWindow, message, wParam, lParam);
  }
  bool visible() const { return IsWindowVisible(s_.mainWindow) != FALSE; }

  // One paint of the current client size into a bitmap we can read.
  COLORREF pixelAfterPaint(int x, int y) {
    const windowDC screen(nullptr);
    const memoryDC dc(CreateCompatibleDC(screen.get()));
    // The bitmap must be compatible with the screen and not with the new memory DC, whose initial
    // bitmap is monochrome and would lose the colours.
    const bitmapHandle bitmap(
        CreateCompatibleBitmap(screen.get(), s_.geo.client.width, s_.geo.client.height));
    // Declared last so that it goes first: the bitmap is selected out before it and its DC are
    // deleted.
    const selectObject selected(dc.get(), bitmap.get());
    win::panelPaint(s_, dc.get(), clockNow());
    return GetPixel(dc.get(), x, y);
  }

  // The order of these three matters. The folder must exist before AppData points at it, and
  // destruction runs backwards, so the shell is gone before the variable and the folder are
  // released.
  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  win::shell s_;
};

TEST_F(Panel, ShowsInTheCornerOfTheWorkAreaAtItsDpiSize) {
  win::show(s_);
  ASSERT_TRUE(visible());
  RECT window{};
  GetWindowRect(s_.mainWindow, &window);
  const pixelRect work = win::workArea(MonitorFromWindow(s_.mainWindow, MONITOR_DEFAULTTONEAREST));
  const pixelSize expected = widgetDimensions(win::widgetDPI(s_.mainWindow), work.right - work.left,
                                              work.bottom - work.top);
  EXPECT_EQ(window.right - window.left, expected.width);
  EXPECT_EQ(window.bottom - window.top, expected.height);
  // The widget sits 12 pixels from the right and bottom edges of the work area, which leaves out
  // the taskbar.
  EXPECT_EQ(window.right, work.right - 12);
  EXPECT_EQ(window.bottom, work.bottom - 12);
  EXPECT_EQ(s_.geo.client.width, expected.width);

  // The rounded region: the corner pixel is cut, the middle of each edge is not.
  const regionHandle region(CreateRectRgn(0, 0, 0, 0));
  // GetWindowRgn copies into a region that already exists, so an empty one is created first to
  // receive it.
  ASSERT_NE(GetWindowRgn(s_.mainWindow, region.get()), ERROR);
  EXPECT_FALSE(PtInRegion(region.get(), 0, 0));
  EXPECT_FALSE(PtInRegion(region.get(), expected.width - 1, expected.height - 1));
  EXPECT_TRUE(PtInRegion(region.get(), expected.width / 2, 0));
  EXPECT_TRUE(PtInRegion(region.get(), 0, expected.height / 2));
}

TEST_F(Panel, ADpiChangeDuringPlacementIsIgnoredAndLaterOnesPlaceAgain) {
  // A width of 300 is not the widget's own size, so it shows below whether a placement has run.
  SetWindowPos(s_.mainWindow, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  // Moving a window to a monitor with another DPI can send WM_DPICHANGED in the middle of the
  // move; placing again from there would nest one placement in another.
  s_.geo.placingWidget = true;
  EXPECT_EQ(send(WM_DPICHANGED, MAKEWPARAM(192, 192), 0), 0);
  RECT window{};
  GetWindowRect(s_.mainWindow, &window);
  EXPECT_EQ(window.right - window.left, 300);

  s_.geo.placingWidget = false;
  send(WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  GetWindowRect(s_.mainWindow, &window);
  EXPECT_NE(window.right - window.left, 300);
  EXPECT_EQ(s_.geo.client.width, window.right - window.left);
  // The window region must be rebuilt along with the new size, or it would still cut the window to
  // the old shape.
  EXPECT_EQ(s_.geo.shapedWidth, s_.geo.client.width);
}

TEST_F(Panel, KeysActivationAndCloseFollowThePanelState) {
  win::show(s_);
  // Three presses over three tabs tell stopping from wrapping: the steps are 1, 2, 2, where
  // wrapping would end at 0. The left key is tested the same way.
  for (int i = 0; i < 3; ++i) send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(s_.selectedTab, 2);
  for (int i = 0; i < 3; ++i) send(WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(s_.selectedTab, 0);

  // A menu or dialog that holds activation keeps the widget open.
  s_.modalOpen = true;
  send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_TRUE(visible());
  s_.modalOpen = false;
  // The same message now hides the widget, so the flag alone made the difference.
  send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_FALSE(visible());

  win::show(s_);
  send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_FALSE(visible());

  // Alt+F4 reaches the window as WM_CLOSE: hidden, never destroyed.
  win::show(s_);
  send(WM_CLOSE);
  EXPECT_FALSE(visible());
  EXPECT_TRUE(IsWindow(s_.mainWindow));

  // Esc in the settings panel closes it and leaves the widget up.
  win::show(s_);
  s_.settingsOpen = true;
  send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_FALSE(s_.settingsOpen);
  EXPECT_TRUE(visible());
}

TEST_F(Panel, ClicksOnTheTabsSwitchThemAndTheCloseButtonHides) {
  win::show(s_);
  auto click = [&](int x, int y) {
    // Design points map to pixels through the client size.
    send(WM_LBUTTONUP, 0, MAKELPARAM(s_.geo.client.px(x), s_.geo.client.py(y)));
  };
  click(170, 83);
  EXPECT_EQ(s_.selectedTab, 1);
  click(300, 83);
  EXPECT_EQ(s_.selectedTab, 2);
  click(60, 83);
  EXPECT_EQ(s_.selectedTab, 0);
  click(400, 35);
  EXPECT_FALSE(visible());
}

TEST_F(Panel, AHiddenStartStaysHiddenOnceTheTickHasAddedTheTrayIcon) {
  // One tick more than the countdown, so a count that ran below zero would show up as well.
  s_.pendingShowTicks = 3;
  for (int i = 0; i < 4; ++i) send(WM_TIMER, win::kTickTimer);
  EXPECT_TRUE(s_.trayIconShown);
  EXPECT_EQ(s_.pendingShowTicks, 0);
  EXPECT_FALSE(visible());
}

TEST_F(Panel, PaintsTheThemeBodyEdgeAndOutageBars) {
  const instant now = clockNow();
  const instant today = day(now);
  // Sample each bar away from the current-time marker, which crosses the track.
  auto barX = [&](std::chrono::minutes a, std::chrono::minutes b) {
    const int marker = timelineX(now, today);
    const int x = timelineX(today + a, today);
    return 18 + (std::abs(x - marker) > 4 ? x : timelineX(today + b, today));
  };
  const int definiteX = barX(10h, 8h + 30min), possibleX = barX(19h, 18h + 30min);
  for (const char* key : {"dark", "light", "ocean"}) {
    SCOPED_TRACE(key);
    s_.app.appPrefs.Theme = key;
    win::applyTheme(s_.theme, key);
    const palette& p = themePalette(key, false);
    const clientArea& c = s_.geo.client;
    EXPECT_EQ(pixelAfterPaint(c.px(430), c.py(300)), win::rgb(p.background));
    // The middle of the top row lies on the one-pixel edge line, well away from the rounded
    // corners.
    EXPECT_EQ(pixelAfterPaint(c.width / 2, 0), win::rgb(p.line));
    EXPECT_EQ(pixelAfterPaint(c.px(definiteX), c.py(270)), win::rgb(p.outage));
    EXPECT_EQ(pixelAfterPaint(c.px(possibleX), c.py(270)), win::rgb(p.possible));
  }
}

// Wine's GetGuiResources answers 0, so the count comes from the handle
// owners themselves (test builds count every live handle per kind).
TEST_F(Panel, RepaintsThemeAndDpiChangesHoldNoGdiObjectBeyondTheCaches) {
  const char* themeKeys[] = {"dark", "light", "ocean", "neon", "sand", "system"};
  const SIZE sizes[] = {{484, 523}, {605, 653}, {941, 1016}, {440, 475}};
  // The theme changes on every step and the size on every sixth, so 24 steps cover all 6 by 4
  // pairs. Step 13, for example, is "light" at 941 by 1016 with tab 1 and hover 1.
  auto cycle = [&](int i) {
    const char* key = themeKeys[i % 6];
    s_.app.appPrefs.Theme = key;
    win::applyTheme(s_.theme, key);
    const SIZE size = sizes[(i / 6) % 4];
    SetWindowPos(s_.mainWindow, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    win::readClient(s_.mainWindow, s_.geo);
    win::shapeWidget(s_.mainWindow, s_.geo);
    s_.selectedTab = i % 3;
    s_.mainHover = i % 12;
    // RDW_UPDATENOW makes the window paint before the call returns, so every step goes through the
    // real paint message and then through the paint into a bitmap below.
    RedrawWindow(s_.mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pixelAfterPaint(1, 1);
  };
  win::show(s_);
  for (int i = 0; i < 24; ++i) cycle(i);  // every theme at every size: the caches fill
  // Counts are taken once the caches are warm. Anything kept per paint would then add up to a
  // thousand or more in the loop that follows.
  const int fonts = liveHandles<fontHandle>(), bitmaps = liveHandles<bitmapHandle>();
  const int dcs = liveHandles<memoryDC>(), regions = liveHandles<regionHandle>();
  for (int i = 0; i < 1000; ++i) cycle(i);
  EXPECT_EQ(liveHandles<fontHandle>(), fonts);
  EXPECT_EQ(liveHandles<bitmapHandle>(), bitmaps);
  EXPECT_EQ(liveHandles<memoryDC>(), dcs);
  EXPECT_EQ(liveHandles<regionHandle>(), regions);
  EXPECT_LE(s_.drawing.corners.size(), kCornerCacheSize);
  // The bitmap of pixelAfterPaint is already deleted, so the cached corners must account for all
  // that remain.
  EXPECT_EQ(static_cast<std::size_t>(bitmaps), s_.drawing.corners.size());

  // The shell is still alive at this point, so the counts reach zero only if destroying the window
  // empties the caches. Clearing the handle keeps TearDown from using the old one.
  DestroyWindow(s_.mainWindow);
  s_.mainWindow = nullptr;
  EXPECT_EQ(liveHandles<fontHandle>(), 0);
  EXPECT_EQ(liveHandles<bitmapHandle>(), 0);
  EXPECT_EQ(liveHandles<memoryDC>(), 0);
}

// Runs `during` once from a timer while the menu or box opened next runs
// its own message loop; `during` closes it.
class whileOpen {
 public:
  // The timer belongs to the thread and not to a window, so whichever message loop runs next on
  // this thread fires it, including the one inside a menu or box. A timer callback cannot capture
  // anything, so the action waits in a static slot; there is one slot, so only one object may be
  // in use at a time.
  explicit whileOpen(std::function<void()> during) {
    pending() = std::move(during);
    timer_ = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
      // Timers repeat until killed. The exchange then empties the slot before the action runs, so
      // the action cannot be started twice.
      KillTimer(nullptr, id);
      if (auto run = std::exchange(pending(), nullptr)) run();
    });
  }
  ~whileOpen() {
    KillTimer(nullptr, timer_);
    // The action refers to locals of the test, so it must not outlive this object if the timer
    // never fired.
    pending() = nullptr;
  }
  whileOpen(const whileOpen&) = delete;
  whileOpen& operator=(const whileOpen&) = delete;

 private:
  static std::function<void()>& pending() {
    static std::function<void()> during;
    return during;
  }
  UINT_PTR timer_ = 0;
};

// Answers the message box this thread has open.
void answerBox(int button) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM command) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // "#32770" is the system class of dialogs, message boxes included. Returning TRUE goes on
        // to the next window, and FALSE stops at the first match.
        if (std::wstring_view(name) != L"#32770") return TRUE;
        // Posted and not sent, so the box handles the button in its own loop after this callback
        // has returned.
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return FALSE;
      },
      button);
}

TEST_F(Panel, AMenuOpenedOverADialogLeavesTheDialogsGuardInPlace) {
  win::show(s_);
  const win::modalScope question(s_);  // as an update's question holds it
  // Must come before the menu opens, because win::menu returns only when the menu has closed.
  const whileOpen closing([] { EndMenu(); });
  win::menu(s_, kMenuTray);
  // The menu sets the same flag while it is open, so on closing it has to restore the earlier
  // value; simply clearing it would drop the question's guard.
  EXPECT_TRUE(s_.modalOpen);
  send(WM_ACTIVATE, WA_INACTIVE);  // the user goes back to the question
  EXPECT_TRUE(visible());
}

TEST_F(Panel, AWarningBoxOverTheSettingsPanelKeepsThePanelOnShow) {
  s_.app.appPrefs.AlertLeads = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<int> choices = alertMenuChoices(s_.app.appPrefs.AlertLeads);
  // The command carries the position of a choice in the menu and not its minutes, so 15 has to be
  // looked up first.
  const auto thirteenth = std::find(choices.begin(), choices.end(), 15);
  ASSERT_NE(thirteenth, choices.end());
  win::showSettings(s_);
  // Declared before the object whose action writes to them, so they outlive it.
  bool guarded = false, shown = false;
  const whileOpen answering([&] {
    guarded = s_.modalOpen;
    shown = visible();
    answerBox(IDOK);
  });
  // A thirteenth lead time is refused with a warning box.
  win::performMenu(
      s_, commandId(menuAction::alertLead, static_cast<int>(thirteenth - choices.begin())));
  // Both were sampled while the box was open; the checks after them look at the state once it has
  // closed.
  EXPECT_TRUE(guarded);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(visible());
  EXPECT_TRUE(s_.settingsOpen);
  EXPECT_FALSE(s_.modalOpen);
  EXPECT_EQ(s_.app.appPrefs.AlertLeads.size(), 12u);
}

TEST_F(Panel, TheWindowShapeKeepsTheEdgeLineOnAllFourSides) {
  win::applyTheme(s_.theme, "dark");
  // Two sizes, because rounding in the scaled shape could lose an edge at one and keep it at the
  // other.
  for (const SIZE size : {SIZE{484, 523}, SIZE{941, 1016}}) {
    SetWindowPos(s_.mainWindow, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    win::readClient(s_.mainWindow, s_.geo);
    win::shapeWidget(s_.mainWindow, s_.geo);
    const regionHandle shape(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(s_.mainWindow, shape.get()), ERROR);
    const int w = s_.geo.client.width, h = s_.geo.client.height;
    EXPECT_TRUE(PtInRegion(shape.get(), 0, h / 2)) << w << "x" << h << " left";
    EXPECT_TRUE(PtInRegion(shape.get(), w / 2, 0)) << w << "x" << h << " top";
    // GDI regions leave out their right and bottom coordinates, so the last column and row are
    // where a shape one pixel too small would show.
    EXPECT_TRUE(PtInRegion(shape.get(), w - 1, h / 2)) << w << "x" << h << " right";
    EXPECT_TRUE(PtInRegion(shape.get(), w / 2, h - 1)) << w << "x" << h << " bottom";
    EXPECT_FALSE(PtInRegion(shape.get(), w - 1, h - 1)) << w << "x" << h << " rounded corner";
    const palette& p = themePalette("dark", false);
    // Being inside the region is not enough: the edge line must also be painted on that last
    // column, or it would be missing on screen.
    EXPECT_EQ(pixelAfterPaint(w - 1, h / 2), win::rgb(p.line));
    EXPECT_EQ(pixelAfterPaint(w / 2, h - 1), win::rgb(p.line));
  }
}

}  // namespace

namespace {

// The app mode Windows reports, as the registry holds it.
class AppMode {
 public:
  // Opens the key, or creates it if it is absent, as it may be in a new Wine prefix.
  AppMode() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
  }
  ~AppMode() {
    RegDeleteValueW(key_, L"AppsUseLightTheme");
    RegCloseKey(key_);
  }
  AppMode(const AppMode&) = delete;
  AppMode& operator=(const AppMode&) = delete;

  // Takes the registry type and raw bytes as they are, so a test can store values of the wrong
  // type or size.
  void set(DWORD type, const void* data, DWORD size) {
    RegSetValueExW(key_, L"AppsUseLightTheme", 0, type, static_cast<const BYTE*>(data), size);
  }
  void remove() { RegDeleteValueW(key_, L"AppsUseLightTheme"); }

 private:
  static constexpr const wchar_t* kPath =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  HKEY key_ = nullptr;
};

TEST(SystemTheme, FollowsTheAppModeAndKeepsTheDefaultStyle) {
  AppMode mode;
  const DWORD one = 1, zero = 0;
  const std::uint64_t wideOne = 1;
  struct modeCase {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
    bool light;
  };
  // Only a REG_DWORD counts. The text takes 4 bytes, one character and its terminator, and so has
  // the size of a DWORD; the eight-byte value has 1 in its low half. A reader that ignored the
  // type could take either for light.
  const modeCase cases[] = {
      {"light", REG_DWORD, &one, sizeof one, true},
      {"dark", REG_DWORD, &zero, sizeof zero, false},
      {"text", REG_SZ, L"1", 4, false},
      {"eight bytes", REG_QWORD, &wideOne, sizeof wideOne, false},
  };
  for (const modeCase& c : cases) {
    SCOPED_TRACE(c.name);
    mode.set(c.type, c.data, c.size);
    // A new state for each case, so a palette left from the case before cannot satisfy the check.
    win::themeState theme;
    win::applyTheme(theme, "system");
    EXPECT_EQ(theme.activePalette, themePalette("system", c.light));
    // The app mode chooses only the palette; the style stays that of "dark" even when the palette
    // is light.
    EXPECT_EQ(theme.activeStyle, styleOf("dark"));
  }
  // With no value stored, "system" must give the same palette as "dark".
  mode.remove();
  win::themeState theme;
  win::applyTheme(theme, "system");
  EXPECT_EQ(theme.activePalette, themePalette("dark", false));

  // A chosen theme ignores the app mode.
  mode.set(REG_DWORD, &one, sizeof one);
  // The same state is used again while the app mode says light, so both the old palette and the
  // mode must give way to the chosen theme.
  win::applyTheme(theme, "ocean");
  EXPECT_EQ(theme.activePalette, themePalette("ocean", false));
  EXPECT_EQ(theme.surfaceColor, styleSurface(styleOf("ocean"), themePalette("ocean", false)));
}

}  // namespace
