// The tray icon and its menus seen from outside: the real KestroTray.exe under
// Wine, on Wine's desktop with its taskbar and notification area, and the
// loopback stand-in (127.0.0.1:47443, kept by the test run) serving the
// schedule. The test finds the icon in the taskbar's tray, clicks it and its
// menus with real input, reads the tooltip the tray shows, compares the
// icon's pixels with the program's own icon resources, watches the stand-in
// for the downloads a menu command starts, and saves screenshots of the tray
// and the menus into one folder of the build tree.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "display.hpp"
#include "kyiv_zone.hpp"
#include "notice_store.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"
#include "window_messages.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

constexpr wchar_t kWindowClass[] = L"KestroTray.Ladan.Main";
constexpr std::string_view kCity = "ladan";
constexpr std::string_view kGroup = "3.1";
// The icon resources of the four tray states: neutral, outage now, power on,
// possible outage.
constexpr int kIconNeutral = 102, kIconOutage = 103, kIconPowerOn = 104, kIconPossible = 105;

std::filesystem::path screenshotDir() {
  return windowsPath(KESTRO_SCREENSHOT_DIR);
}

// --- Real input -----------------------------------------------------------

// The pointer rests away from the tray, its tooltip and the widget.
void parkPointer() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 3, GetSystemMetrics(SM_CYSCREEN) / 3);
}

// --- The stand-in ----------------------------------------------------------------

std::string feedPath() {
  return kestro::testing::feedPath(city(kCity).region, kGroup);
}

// How many requests the group's feed has had from the start of the stand-in.
long long feedRequests() {
  return kestro::testing::feedRequests(city(kCity).region, kGroup);
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

// An outage of the group from `start` to `end`, as the schedule service
// publishes one.
struct outage {
  instant start, end;
};

std::string basicUtc(instant t) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  const auto date = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day ymd{date};
  const std::chrono::hh_mm_ss clock{seconds - date};
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

std::string calendar(const std::vector<outage>& outages) {
  const std::string uidStart =
      std::string(city(kCity).region) + "-" + std::string(kGroup) + "-tray";
  const std::string uidEnd = "-off@" + std::string(hostWithoutPort(build::scheduleServiceHost));
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kestro//Tray test//UK\r\n";
  int number = 0;
  for (const outage& o : outages) {
    out += "BEGIN:VEVENT\r\nUID:" + uidStart + std::to_string(++number) + uidEnd + "\r\n";
    out += "DTSTART:" + basicUtc(o.start) + "\r\nDTEND:" + basicUtc(o.end) + "\r\n";
    out += "SUMMARY:Без світла\r\nEND:VEVENT\r\n";
  }
  return out + "END:VCALENDAR\r\n";
}

// Makes the stand-in answer the group's feed with a calendar of our own for
// as long as it lives.
class scheduleFeed {
 public:
  explicit scheduleFeed(const std::vector<outage>& outages) { serve(outages); }
  ~scheduleFeed() {
    const answer a = standin(L"DELETE", "/_standin/scenario?path=" + feedPath());
    EXPECT_EQ(a.status, 204u) << "the feed of " << feedPath() << " stays ours: " << a.body;
  }
  scheduleFeed(const scheduleFeed&) = delete;
  scheduleFeed& operator=(const scheduleFeed&) = delete;

  void serve(const std::vector<outage>& outages) {
    const answer a =
        standin(L"POST", "/_standin/scenario",
                R"({"path":")" + feedPath() + R"(","body":)" + jsonString(calendar(outages)) + "}");
    EXPECT_EQ(a.status, 204u) << "the stand-in did not take the feed: " << a.body;
  }
};

// --- Schedules and what the tray says about them ---------------------------------

std::string kyivClock(instant t) {
  const auto local = std::chrono::floor<std::chrono::minutes>(kyivZone().toLocal(t));
  const std::chrono::hh_mm_ss clock{local - std::chrono::floor<std::chrono::days>(local)};
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", int(clock.hours().count()),
                int(clock.minutes().count()));
  return text;
}

// A schedule, the icon it calls for and the second line of the tooltip in
// Russian and English.
struct trayCase {
  std::vector<outage> outages;
  int icon;
  std::string ru, en;
};

instant wholeMinute(instant t) {
  return std::chrono::floor<std::chrono::minutes>(t);
}

// An outage going on now, ending in an hour and a half.
trayCase outageNow(instant now) {
  const instant from = wholeMinute(now) - 1h, to = wholeMinute(now) + 90min;
  const std::string end = kyivClock(to);
  return {{{from, to}}, kIconOutage, "Отключение: До " + end, "Outage: Until " + end};
}

// Power on now, with an outage later today, or, late in the evening, with
// today's only outage over.
trayCase powerOn(instant now) {
  const instant later = wholeMinute(now) + 1h;
  const instant today = day(now);
  if (later + 1h < day(today + 36h)) {
    const std::string times = kyivClock(later) + " — " + kyivClock(later + 1h);
    return {{{later, later + 1h}}, kIconPowerOn, "Следующее: " + times, "Next: " + times};
  }
  return {{{today, today + 30min}},
          kIconPowerOn,
          "На сегодня всё: Больше нет",
          "Done for today: No more today"};
}

std::string firstTipLine(int lang) {
  return std::string(lang == 2 ? "Ladan" : "Ладан") + " · " + std::string(kGroup);
}

// --- The notification area of Wine's taskbar ---------------------------------------

// Posts the icon's callback message as the notification area sends it under
// NOTIFYICON_VERSION_4: the event and the icon's id in lParam, the place it
// concerns in screen pixels in wParam.
void postTray(HWND window, UINT event, POINT at) {
  PostMessageW(window, messageId(windowMessage::tray), MAKEWPARAM(at.x, at.y),
               MAKELPARAM(event, 1));
}

std::wstring classOf(HWND window) {
  wchar_t name[128] = L"";
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

// The program's icon is the only one, in the rightmost cell.
RECT iconRect() {
  return trayCell(0);
}

// The taskbar's right end, where the tray is, for screenshots.
RECT trayRect() {
  const RECT bar = rectOf(taskbar());
  const RECT icon = iconRect();
  return {bar.right - 8 * (icon.right - icon.left), bar.top, bar.right, bar.bottom};
}

std::optional<image> capture(const RECT& area) {
  return kestro::testing::captureScreen(area);
}

// Whether tray cell `index` shows no icon: one colour all over.
bool cellEmpty(int index) {
  const auto shot = capture(trayCell(index));
  return shot && std::all_of(shot->pixels.begin(), shot->pixels.end(),
                             [&](std::uint32_t p) { return p == shot->pixels.front(); });
}

bool noTrayIcon(std::chrono::milliseconds limit = 10s) {
  return eventually([] { return cellEmpty(0); }, limit);
}

// The tooltip window that the tray shows for `icon`, and its text.
struct tooltip {
  HWND window = nullptr;
  std::string text;
};

// The tray's tooltip on show, not counting balloons.
std::optional<tooltip> shownTooltip() {
  struct search {
    DWORD process;
    std::optional<tooltip> found;
  } s{0, std::nullopt};
  GetWindowThreadProcessId(taskbar(), &s.process);
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        auto& state = *reinterpret_cast<search*>(into);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != state.process || !IsWindowVisible(window) ||
            classOf(window) != L"tooltips_class32" ||
            (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
          return TRUE;
        }
        wchar_t text[256] = L"";
        // A tooltip control answers WM_GETTEXT with the text it shows.
        SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 1000, nullptr);
        state.found = tooltip{window, narrow(text)};
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Hovers over the icon until the tray's tooltip says `expected`; the last
// tooltip seen either way.
tooltip hoverUntil(const std::string& expected, std::chrono::milliseconds limit = 10s) {
  tooltip last;
  eventually(
      [&] {
        pointAtTrayIcon();
        eventually([&] { return shownTooltip().has_value(); }, 3s);
        if (auto tip = shownTooltip()) last = *tip;
        return last.text == expected;
      },
      limit);
  return last;
}

// Watches from a thread of its own whether a window is hidden even for a
// moment, too short for polling to see.
class visibilityWatch {
 public:
  explicit visibilityWatch(HWND window)
      : thread_([this, window] {
          while (!stop_) {
            if (!IsWindowVisible(window)) hidden_ = true;
            std::this_thread::yield();
          }
        }) {}
  ~visibilityWatch() {
    stop_ = true;
    thread_.join();
  }
  visibilityWatch(const visibilityWatch&) = delete;
  visibilityWatch& operator=(const visibilityWatch&) = delete;
  bool sawHidden() const { return hidden_; }

 private:
  std::atomic<bool> stop_{false}, hidden_{false};
  std::thread thread_;
};

// --- Pictures ------------------------------------------------------------------------

void save(const image& shot, const std::string& name) {
  EXPECT_TRUE(kestro::testing::writePng(screenshotDir() / name, shot)) << name;
}

// Icon resource `id` of the program as the tray draws it into a cell of
// `cell` pixels over `background`: at the small-icon size, centred.
std::optional<image> renderedIcon(int id, SIZE cell, std::uint32_t background) {
  struct moduleKind {
    using handle = HMODULE;
    static handle empty() noexcept { return nullptr; }
    static void close(handle value) noexcept { FreeLibrary(value); }
  };
  const uniqueHandle<moduleKind> program(
      LoadLibraryExW(windowsPath(KESTRO_TRAY_EXE).c_str(), nullptr,
                     LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
  if (!program) return std::nullopt;
  const int size = GetSystemMetrics(SM_CXSMICON);
  const iconHandle icon(static_cast<HICON>(
      LoadImageW(program.get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
  if (!icon) return std::nullopt;
  return kestro::testing::drawnImage(cell.cx, cell.cy, background, [&](HDC dc) {
    return DrawIconEx(dc, (cell.cx - size) / 2, (cell.cy - size) / 2, icon.get(), size, size, 0,
                      nullptr, DI_NORMAL) != FALSE;
  });
}

// How far two pictures of one size are apart: the largest difference of one
// colour channel over all pixels.
int distance(const image& a, const image& b) {
  if (a.width != b.width || a.height != b.height) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int x = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
      const int y = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      most = std::max(most, std::abs(x - y));
    }
  }
  return most;
}

// Which of the four tray icons the picture of the tray's cell shows, and how
// closely.
struct iconMatch {
  int id = 0;
  int distance = 256;
};

iconMatch whichIcon(const image& shot) {
  iconMatch best;
  if (shot.pixels.empty()) return best;
  // The cell's corner is the tray's background: the icon leaves it bare.
  const std::uint32_t background = shot.at(0, 0);
  for (int id : {kIconNeutral, kIconOutage, kIconPowerOn, kIconPossible}) {
    const auto drawn = renderedIcon(id, {shot.width, shot.height}, background);
    if (!drawn) continue;
    const int d = distance(shot, *drawn);
    if (d < best.distance) best = {id, d};
  }
  return best;
}

// The tray draws the icon with DrawIconEx as renderedIcon does: the very same
// pixels.
constexpr int kSamePicture = 0;

// --- One run of the program ------------------------------------------------------------

class trayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepareScenarios("tray", KESTRO_SCREENSHOT_DIR); }

  void TearDown() override {
    parkPointer();
    if (!process_) return;
    endProgram(process_, window_);
    // Wine drops the icons of a window that is gone.
    EXPECT_TRUE(noTrayIcon()) << "an icon stays in the notification area";
  }

  // Writes the settings and starts the program with `arguments`; waits for
  // its window and for its icon in the notification area.
  void start(const std::wstring& arguments, int lang = 0, int refreshMinutes = 15) {
    lang_ = lang;
    ASSERT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "another instance is running";
    ASSERT_TRUE(noTrayIcon(2s)) << "the notification area is not empty";
    prefs p;
    p.City = std::string(kCity);
    p.Lang = lang;
    p.Queues = {{std::string(kCity), std::string(kGroup)}};
    p.RefreshMinutes = refreshMinutes;
    p.ReturnAlertMinutes = returnAlertMinutes_;
    std::filesystem::create_directories(settingsFolder());
    kestro::testing::writeFile(settingsFile(), encodePrefs(p));
    parkPointer();
    process_ = startProgram(KESTRO_TRAY_EXE, arguments);
    ASSERT_NE(process_, nullptr);
    ASSERT_TRUE(eventually([&] { return (window_ = FindWindowW(kWindowClass, nullptr)); }))
        << "the widget window did not appear";
    ASSERT_TRUE(iconShown()) << "no icon in the notification area";
  }

  std::filesystem::path settingsFolder() const { return appData_.path() / "KestroTray"; }
  std::filesystem::path settingsFile() const { return settingsFolder() / kSettingsFile; }
  std::filesystem::path cacheFile() const {
    return settingsFolder() / cacheName(city(kCity).region, kGroup);
  }
  snapshot cached() const { return decodeSnapshot(kestro::testing::readFile(cacheFile())); }

  // Waits until the program holds a schedule downloaded after `after`.
  bool downloadedAfter(instant after) const {
    return eventually(
        [&] { return std::filesystem::exists(cacheFile()) && cached().Saved > after; });
  }

  std::optional<image> iconPicture() const { return capture(iconRect()); }

  // Waits until the tray shows one of the program's icons.
  bool iconShown() const {
    return eventually(
        [&] { return whichIcon(iconPicture().value_or(image{})).distance <= kSamePicture; });
  }

  // Waits until the tray shows icon resource `id`; the last match either way.
  iconMatch iconBecomes(int id) const {
    iconMatch last;
    eventually([&] {
      last = whichIcon(iconPicture().value_or(image{}));
      return last.id == id && last.distance <= kSamePicture;
    });
    return last;
  }

  std::string expectedTip(const trayCase& c) const {
    return firstTipLine(lang_) + "\n" + (lang_ == 2 ? c.en : c.ru);
  }

  // The tray's popup menu, once it is open.
  const char* langName() const {
    static constexpr const char* kLangs[] = {"ru", "uk", "en"};
    return kLangs[lang_];
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  int lang_ = 0;
  int returnAlertMinutes_ = 0;  // written into the settings by start
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

// --- Hidden start, the icon's left click and a second start --------------------------

using TrayIcon = trayTest;

TEST_F(TrayIcon, HiddenStartLeftClicksToggleThePanelAndASecondStartShowsIt) {
  ASSERT_NO_FATAL_FAILURE(start(L"--tray"));
  EXPECT_FALSE(IsWindowVisible(window_)) << "a hidden start shows the panel";

  clickAt(centre(iconRect()), button::left);
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }))
      << "a left click on the icon does not show the panel";
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT frame = rectOf(window_);
  EXPECT_EQ(frame.right, monitor.rcWork.right - 12) << "not at the work area's corner";
  EXPECT_EQ(frame.bottom, monitor.rcWork.bottom - 12) << "not at the work area's corner";
  EXPECT_TRUE(drawn(window_)) << "the panel shown from the tray is not on the screen";
  if (auto shot = capture(around({frame, trayRect()}, 0))) save(*shot, "panel-from-tray.png");

  {
    const visibilityWatch watch(window_);
    clickAt(centre(iconRect()), button::left);
    const bool hides = eventually([&] { return !IsWindowVisible(window_); }, 3s);
    EXPECT_TRUE(hides) << "a second left click on the icon leaves the panel shown"
                       << (watch.sawHidden() ? ": the click on the notification area took "
                                               "activation from the panel, which hid it, and "
                                               "the icon's button-up then showed it again"
                                             : "");
    if (!hides) SendMessageW(window_, WM_CLOSE, 0, 0);  // hidden as Alt+F4 hides it
  }
  ASSERT_TRUE(eventually([&] { return !IsWindowVisible(window_); }));
  parkPointer();

  // A second start with no argument brings the hidden panel back and ends.
  const HANDLE second = startProgram(KESTRO_TRAY_EXE, L"");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitForSingleObject(second, 15000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD status = 0xFFFFFFFF;
  GetExitCodeProcess(second, &status);
  CloseHandle(second);
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }))
      << "the second start did not show the first instance's panel";
  EXPECT_TRUE(cellEmpty(1)) << "the second start added an icon of its own";
}

// --- The icon follows the schedule; the menu refreshes it ------------------------------

struct language {
  const char* name;
  int lang;
};

class TrayStates : public trayTest, public ::testing::WithParamInterface<language> {};

TEST_P(TrayStates, IconAndTooltipFollowTheScheduleAndTheMenuRefreshesIt) {
  const instant now = clockNow();
  const trayCase before = outageNow(now), after = powerOn(now);
  scheduleFeed feed(before.outages);
  const long long requestsBefore = feedRequests();
  ASSERT_NO_FATAL_FAILURE(start(L"--tray", GetParam().lang));
  ASSERT_TRUE(downloadedAfter(kNoTime)) << "no download at start reached " << cacheFile();
  EXPECT_EQ(feedRequests(), requestsBefore + 1) << "one download at start";

  const iconMatch outage = iconBecomes(before.icon);
  EXPECT_EQ(outage.id, before.icon) << "the icon does not show the outage going on";
  EXPECT_LE(outage.distance, kSamePicture) << "the icon differs from resource " << outage.id;
  const auto outagePicture = iconPicture();
  const tooltip outageTip = hoverUntil(expectedTip(before));
  EXPECT_EQ(outageTip.text, expectedTip(before));
  if (auto shot = capture(around({trayRect(), rectOf(outageTip.window)}, 4))) {
    save(*shot, std::string("tray-outage-") + langName() + ".png");
  }
  parkPointer();

  // The tray menu at the icon; the refresh command, chosen with the keyboard
  // as a user can, downloads the schedule again.
  const instant saved = cached().Saved;
  feed.serve(after.outages);
  clickAt(centre(iconRect()), button::right);
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "a right click on the icon opens no menu";
  const RECT menuRect = rectOf(*menu);
  EXPECT_LE(std::abs(menuRect.right - iconRect().right), 200) << "the menu opens far from the icon";
  if (auto shot = capture(around({menuRect, trayRect()}, 4))) {
    save(*shot, std::string("tray-menu-") + langName() + ".png");
  }
  // Open widget, settings, refresh schedule.
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_DOWN, VK_DOWN}));
  EXPECT_TRUE(menuChoose());
  ASSERT_TRUE(downloadedAfter(saved)) << "the refresh command downloaded nothing";
  EXPECT_EQ(feedRequests(), requestsBefore + 2) << "the stand-in saw no refresh, or more than one";
  EXPECT_FALSE(IsWindowVisible(window_)) << "refreshing from the tray shows the panel";

  const iconMatch powerOn = iconBecomes(after.icon);
  EXPECT_EQ(powerOn.id, after.icon) << "the icon does not show the power on";
  EXPECT_LE(powerOn.distance, kSamePicture) << "the icon differs from resource " << powerOn.id;
  EXPECT_TRUE(outagePicture && *outagePicture != iconPicture().value_or(image{}))
      << "the icon's picture did not change";
  const tooltip powerOnTip = hoverUntil(expectedTip(after));
  EXPECT_EQ(powerOnTip.text, expectedTip(after));
  if (auto shot = capture(around({trayRect(), rectOf(powerOnTip.window)}, 4))) {
    save(*shot, std::string("tray-poweron-") + langName() + ".png");
  }
}

// The English run switches the language by the settings file before the start.
INSTANTIATE_TEST_SUITE_P(, TrayStates,
                         ::testing::Values(language{"Russian", 0}, language{"English", 2}),
                         [](const auto& each) { return std::string(each.param.name); });

// --- The refresh-interval menu of the panel's footer ---------------------------------------

TEST_F(TrayIcon, FooterIntervalMenuSavesTheRefreshInterval) {
  ASSERT_NO_FATAL_FAILURE(start(L"", 0, 15));
  ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window_; }))
      << "the panel shown at start is not in front";
  ASSERT_TRUE(drawn(window_));
  // The footer's status line, design rectangle 18, 437, 230 × 29 of 440 × 475.
  RECT client{};
  GetClientRect(window_, &client);
  POINT footer{(133 * client.right + kDesignWidth / 2) / kDesignWidth,
               (451 * client.bottom + kDesignHeight / 2) / kDesignHeight};
  ClientToScreen(window_, &footer);
  clickAt(footer, button::left);
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "the footer opens no menu";
  if (auto shot = capture(around({rectOf(*menu), rectOf(window_)}, 0))) {
    save(*shot, "footer-interval-menu-ru.png");
  }
  // Every minute, every 10, every 15, every 30 minutes, hourly, manual only.
  // Keys, each seen on the menu before the next: a click that came before
  // the menu was tracking would dismiss it.
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}));
  EXPECT_TRUE(menuChoose());
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists(settingsFile()) &&
           readPrefs(kestro::testing::readFile(settingsFile()), "").RefreshMinutes == 30;
  })) << "RefreshMinutes is not 30 in "
      << settingsFile();
  EXPECT_TRUE(IsWindowVisible(window_)) << "choosing from the footer's menu hid the panel";
}

// --- A reminder before an outage ---------------------------------------------------------

// Balloons on show. Wine's notification area draws each as a balloon
// tooltip of its own, next to the icon it belongs to.
std::vector<HWND> balloons() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        if (IsWindowVisible(window) && classOf(window) == L"tooltips_class32" &&
            (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
          reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class TrayReminder : public trayTest, public ::testing::WithParamInterface<language> {};

TEST_P(TrayReminder, OneBalloonBeforeAnOutageAlsoAcrossARestart) {
  // Lead 15 minutes (the default): the reminder is due 30 seconds after the start.
  const instant now = clockNow();
  const outage coming{std::chrono::floor<std::chrono::seconds>(now) + 15min + 30s,
                      std::chrono::floor<std::chrono::seconds>(now) + 2h};
  scheduleFeed feed({coming});
  ASSERT_NO_FATAL_FAILURE(start(L"--tray", GetParam().lang));
  ASSERT_TRUE(downloadedAfter(kNoTime));
  EXPECT_TRUE(balloons().empty()) << "a reminder before its moment";

  std::vector<HWND> shown;
  ASSERT_TRUE(eventually([&] { return !(shown = balloons()).empty(); }, 60s))
      << "no reminder within a minute of its moment";
  if (auto shot = capture(around({rectOf(shown.front()), trayRect()}, 4))) {
    save(*shot, std::string("reminder-balloon-") + langName() + ".png");
  }
  // The balloon answers WM_GETTEXT with its text, below the title.
  wchar_t said[256] = L"";
  SendMessageTimeoutW(shown.front(), WM_GETTEXT, std::size(said), reinterpret_cast<LPARAM>(said),
                      SMTO_ABORTIFHUNG, 1000, nullptr);
  const std::string text = narrow(said);
  EXPECT_EQ(text.rfind(firstTipLine(GetParam().lang) + "\n", 0), 0u) << text;
  EXPECT_NE(text.find(kyivClock(coming.start) + " — " + kyivClock(coming.end)), std::string::npos)
      << text;
  const std::filesystem::path record = settingsFolder() / std::string(kNoticesFile);
  const std::string key =
      std::string(city(kCity).region) + "/" + std::string(kGroup) + "/" +
      std::to_string(std::chrono::floor<std::chrono::minutes>(coming.start).time_since_epoch() /
                     1s) +
      "/15";
  const auto shownAt = [&]() -> std::optional<std::int64_t> {
    const auto sent = decodeNotices(kestro::testing::readFile(record));
    if (!sent || !sent->contains(key)) return std::nullopt;
    return sent->at(key);
  };
  ASSERT_TRUE(eventually([&] { return shownAt().has_value(); })) << key << " not in " << record;
  const std::int64_t first = *shownAt();

  // A restart inside the reminder's two-minute window shows nothing again.
  // The cached schedule is fresh, so the reminder is judged from it at once:
  // when the start rewrites the record, and on the ticks after.
  endProgram(process_, window_);
  EXPECT_TRUE(eventually([] { return balloons().empty(); })) << "the balloon outlived its icon";
  const auto written = std::filesystem::last_write_time(record);
  ASSERT_NO_FATAL_FAILURE(start(L"--tray", GetParam().lang));
  ASSERT_TRUE(eventually([&] { return std::filesystem::last_write_time(record) != written; }))
      << "the start did not rewrite the record";
  EXPECT_FALSE(eventually([&] { return !balloons().empty(); }, 7s))
      << "the reminder showed again after the restart";
  EXPECT_EQ(shownAt(), first) << "the reminder was recorded again";
  EXPECT_LT(clockNow(), coming.start - 15min + 2min) << "the check ran past the window";
}

INSTANTIATE_TEST_SUITE_P(, TrayReminder,
                         ::testing::Values(language{"Russian", 0}, language{"English", 2}),
                         [](const auto& each) { return std::string(each.param.name); });

// --- A changed schedule, and the reminder before power returns -------------------------

// The text a balloon shows below its title.
std::string balloonText(HWND balloon) {
  wchar_t said[256] = L"";
  SendMessageTimeoutW(balloon, WM_GETTEXT, std::size(said), reinterpret_cast<LPARAM>(said),
                      SMTO_ABORTIFHUNG, 1000, nullptr);
  return narrow(said);
}

// The texts of the balloons on show.
std::vector<std::string> balloonTexts() {
  std::vector<std::string> out;
  for (HWND each : balloons()) out.push_back(balloonText(each));
  return out;
}

class TrayNotices : public trayTest, public ::testing::WithParamInterface<language> {
 protected:
  // Chooses "Refresh schedule" from the tray menu and waits for the download.
  void refreshFromMenu() {
    const instant saved = cached().Saved;
    clickAt(centre(iconRect()), button::right);
    ASSERT_TRUE(openMenu()) << "a right click on the icon opens no menu";
    ASSERT_TRUE(menuKeys({VK_DOWN, VK_DOWN, VK_DOWN}));
    ASSERT_TRUE(menuChoose());
    ASSERT_TRUE(downloadedAfter(saved)) << "the refresh command downloaded nothing";
    parkPointer();
  }
  // No balloon appears within a few ticks of the notifier.
  bool quiet() {
    return !eventually([] { return !balloons().empty(); }, 7s);
  }
  notices record() const {
    return decodeNotices(kestro::testing::readFile(settingsFolder() / std::string(kNoticesFile)))
        .value_or(notices{});
  }
  // The record's keys of announced changes.
  std::vector<std::string> changeKeys() const {
    std::vector<std::string> out;
    for (const auto& [key, shown] : record()) {
      if (key.find("/changed/") != std::string::npos) out.push_back(key);
    }
    return out;
  }
  std::uint32_t tabColour(int tab) const {
    RECT client{};
    GetClientRect(window_, &client);
    POINT p{static_cast<LONG>((2 * (tab == 0 ? 66 : 170) + 1) * client.right / (2 * kDesignWidth)),
            static_cast<LONG>((2 * 69 + 1) * client.bottom / (2 * kDesignHeight))};
    ClientToScreen(window_, &p);
    const auto shot = kestro::testing::captureScreen({p.x, p.y, p.x + 1, p.y + 1});
    return shot ? shot->at(0, 0) : 0xFFFFFFFF;
  }
};

TEST_P(TrayNotices, ReturnReminderOnceAndOneBalloonPerScheduleChange) {
  const int lang = GetParam().lang;
  const instant now = clockNow();
  const instant second = std::chrono::floor<std::chrono::seconds>(now);
  // Power comes back 15 minutes and 30 seconds after the start: with the
  // return reminder at 15 minutes it is due 30 seconds after the start.
  const outage going{second - 1h, second + 15min + 30s};
  const auto tomorrowAt = [&](int from, int to) {
    const auto date = kyivDate(now) + std::chrono::days{1};
    return outage{kyivZone().fromLocal(localTime{date + std::chrono::hours{from}}),
                  kyivZone().fromLocal(localTime{date + std::chrono::hours{to}})};
  };
  scheduleFeed feed({going, tomorrowAt(10, 12)});
  returnAlertMinutes_ = 15;
  ASSERT_NO_FATAL_FAILURE(start(L"--tray", lang));
  ASSERT_TRUE(downloadedAfter(kNoTime));
  EXPECT_TRUE(balloons().empty()) << "a balloon at start: "
                                  << ::testing::PrintToString(balloonTexts());

  // The reminder before power returns, once.
  std::vector<HWND> shown;
  ASSERT_TRUE(eventually([&] { return !(shown = balloons()).empty(); }, 60s))
      << "no reminder before power returns within a minute of its moment";
  if (auto shot = capture(around({rectOf(shown.front()), trayRect()}, 4))) {
    save(*shot, std::string("return-balloon-") + langName() + ".png");
  }
  const std::string times = kyivClock(going.start) + " — " + kyivClock(going.end);
  EXPECT_EQ(balloonText(shown.front()),
            firstTipLine(lang) + "\n" +
                (lang == 2 ? "Power back in 15 min: " : "По графику свет через 15 мин: ") + times);
  const std::string returnKey =
      std::string(city(kCity).region) + "/" + std::string(kGroup) + "/" +
      std::to_string(std::chrono::floor<std::chrono::minutes>(going.end).time_since_epoch() / 1s) +
      "/return/15";
  ASSERT_TRUE(eventually([&] { return record().contains(returnKey); }))
      << returnKey << " is not recorded";
  const std::int64_t returnShown = record().at(returnKey);

  // A restart inside the reminder's window, with a cache whose tomorrow
  // differs from the last download: neither the start nor the first refresh
  // after it, which compares with that cache, shows anything.
  endProgram(process_, window_);
  EXPECT_TRUE(eventually([] { return balloons().empty(); })) << "the balloon outlived its icon";
  snapshot changedCache = cached();
  const outage cachedTomorrow = tomorrowAt(13, 15);
  changedCache.Slots.back() = {cachedTomorrow.start, cachedTomorrow.end, false, true, true};
  kestro::testing::writeFile(cacheFile(), encodeSnapshot(changedCache));
  const auto written =
      std::filesystem::last_write_time(settingsFolder() / std::string(kNoticesFile));
  ASSERT_NO_FATAL_FAILURE(start(L"--tray", lang));
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::last_write_time(settingsFolder() / std::string(kNoticesFile)) !=
           written;
  })) << "the start did not rewrite the record";
  EXPECT_TRUE(quiet()) << "a balloon after the restart: "
                       << ::testing::PrintToString(balloonTexts());
  EXPECT_LT(clockNow(), going.end - 15min + 2min) << "the restart came after the window";
  EXPECT_EQ(record().at(returnKey), returnShown) << "the reminder was recorded again";

  feed.serve({going, tomorrowAt(16, 18)});
  ASSERT_NO_FATAL_FAILURE(refreshFromMenu());
  EXPECT_TRUE(quiet()) << "the first refresh after a start announced a change: "
                       << ::testing::PrintToString(balloonTexts());

  // Tomorrow's outages change between two refreshes: one balloon.
  const outage changed = tomorrowAt(16, 19);
  feed.serve({going, changed});
  ASSERT_NO_FATAL_FAILURE(refreshFromMenu());
  ASSERT_TRUE(eventually([&] { return !(shown = balloons()).empty(); }))
      << "no balloon for tomorrow's changed outages";
  EXPECT_EQ(shown.size(), 1u);
  if (auto shot = capture(around({rectOf(shown.front()), trayRect()}, 4))) {
    save(*shot, std::string("change-balloon-") + langName() + ".png");
  }
  const std::string changedTimes = kyivClock(changed.start) + " — " + kyivClock(changed.end);
  EXPECT_EQ(balloonText(shown.front()),
            firstTipLine(lang) + "\n" + (lang == 2 ? "Tomorrow: " : "Завтра: ") + changedTimes);
  ASSERT_TRUE(eventually([&] { return changeKeys().size() == 1; }))
      << "the change is not recorded once";
  const std::string changeKey = changeKeys().front();
  EXPECT_NE(changeKey.find("/changed/" + changedTimes), std::string::npos) << changeKey;
  const std::int64_t changeShown = record().at(changeKey);

  // A click on the balloon opens the widget on tomorrow's tab. Wine's
  // notification area closes a clicked balloon without telling the icon's
  // window, so the test tells it as Windows' notification area does.
  clickAt(centre(rectOf(shown.front())), button::left);
  parkPointer();
  ASSERT_TRUE(eventually([] { return balloons().empty(); })) << "the clicked balloon stays";
  postTray(window_, NIN_BALLOONUSERCLICK, centre(rectOf(shown.front())));
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }))
      << "a click on the balloon does not show the widget";
  ASSERT_TRUE(drawn(window_));
  EXPECT_TRUE(eventually([&] { return tabColour(1) == 0x2b344b && tabColour(0) == 0x1b2235; }))
      << "the widget does not show tomorrow's tab";
  if (auto shot = capture(around({rectOf(window_), trayRect()}, 0))) {
    save(*shot, std::string("change-balloon-clicked-") + langName() + ".png");
  }

  // The same feed once more: nothing new to say.
  ASSERT_NO_FATAL_FAILURE(refreshFromMenu());
  EXPECT_TRUE(quiet()) << "a balloon for an unchanged schedule: "
                       << ::testing::PrintToString(balloonTexts());
  EXPECT_EQ(changeKeys(), std::vector<std::string>{changeKey});
  EXPECT_EQ(record().at(changeKey), changeShown);
}

INSTANTIATE_TEST_SUITE_P(, TrayNotices,
                         ::testing::Values(language{"Russian", 0}, language{"English", 2}),
                         [](const auto& each) { return std::string(each.param.name); });

// --- The icon by keyboard: the messages of NOTIFYICON_VERSION_4 -----------------------

// Wine's notification area has no keyboard focus of its own; the test
// sends what Windows' sends for keys on the icon, and for the clicks around them.
TEST_F(TrayIcon, KeysAndClicksAsTheVersion4NotificationAreaSendsThem) {
  ASSERT_NO_FATAL_FAILURE(start(L"--tray"));
  const POINT icon = centre(iconRect());
  const auto visible = [&] { return IsWindowVisible(window_) != FALSE; };
  const auto staysVisible = [&] {
    std::this_thread::sleep_for(1s);
    return visible();
  };

  // Enter on the focused icon: two NIN_KEYSELECTs in a row open the widget once.
  postTray(window_, NIN_KEYSELECT, icon);
  postTray(window_, NIN_KEYSELECT, icon);
  ASSERT_TRUE(eventually(visible)) << "Enter on the icon does not open the widget";
  EXPECT_TRUE(staysVisible()) << "Enter's second NIN_KEYSELECT closed the widget again";
  // Space, a moment later, closes it.
  postTray(window_, NIN_KEYSELECT, icon);
  ASSERT_TRUE(eventually([&] { return !visible(); })) << "Space on the icon leaves the widget";

  // A left click: its button messages, then NIN_SELECT; one toggle, not two.
  for (const UINT event : {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT})
    postTray(window_, event, icon);
  ASSERT_TRUE(eventually(visible)) << "NIN_SELECT does not open the widget";
  EXPECT_TRUE(staysVisible()) << "the click's button-up and its NIN_SELECT both toggled";
  SendMessageW(window_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(eventually([&] { return !visible(); }));

  // The menu key or Shift+F10: WM_CONTEXTMENU alone, with the icon's anchor,
  // where the menu opens.
  const POINT anchor{GetSystemMetrics(SM_CXSCREEN) / 3, GetSystemMetrics(SM_CYSCREEN) / 3};
  postTray(window_, WM_CONTEXTMENU, anchor);
  std::optional<HWND> menu = openMenu();
  ASSERT_TRUE(menu) << "WM_CONTEXTMENU opens no menu";
  EXPECT_TRUE(drawn(*menu));
  const RECT at = rectOf(*menu);
  EXPECT_LE(std::abs(at.left - anchor.x), 2) << "the menu is not at the message's place";
  EXPECT_LE(std::abs(at.top - anchor.y), 2) << "the menu is not at the message's place";
  if (auto shot = capture(around({at}, 4))) save(*shot, "menu-by-keyboard.png");
  ASSERT_TRUE(menuKey(VK_ESCAPE));
  ASSERT_TRUE(menuClosed());
  EXPECT_FALSE(visible()) << "Esc in the menu opened the widget";

  // A right click: its button messages, then WM_CONTEXTMENU; one menu, which
  // Esc closes for good.
  for (const UINT event : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}) {
    postTray(window_, event, anchor);
  }
  ASSERT_TRUE(openMenu()) << "a right click opens no menu";
  ASSERT_TRUE(menuKey(VK_ESCAPE));
  ASSERT_TRUE(menuClosed());
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(openMenus().empty()) << "one right click opened the menu twice";

  // The menu's first item, "Open", chosen by keyboard opens the widget.
  postTray(window_, WM_CONTEXTMENU, anchor);
  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(menuKey(VK_DOWN));
  ASSERT_TRUE(menuChoose());
  EXPECT_TRUE(eventually(visible)) << "the menu's Open does not open the widget";
  EXPECT_TRUE(drawn(window_));
}

// --- The icon after Explorer restarts; Exit -------------------------------------------------

TEST_F(TrayIcon, TaskbarCreatedBringsTheIconBackAndExitRemovesIt) {
  const trayCase now = outageNow(clockNow());
  scheduleFeed feed(now.outages);
  ASSERT_NO_FATAL_FAILURE(start(L"--tray"));
  ASSERT_TRUE(downloadedAfter(kNoTime));
  const std::string tip = hoverUntil(expectedTip(now)).text;
  EXPECT_EQ(tip, expectedTip(now));
  parkPointer();

  // A restarted Explorer has lost every icon and then tells all windows.
  NOTIFYICONDATAW lost{};
  lost.cbSize = sizeof lost;
  lost.hWnd = window_;
  lost.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &lost));
  ASSERT_TRUE(noTrayIcon()) << "the icon did not go";
  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_TRUE(iconShown()) << "the icon did not come back after TaskbarCreated";
  EXPECT_EQ(hoverUntil(tip).text, tip) << "the icon came back with another tooltip";
  EXPECT_EQ(iconBecomes(now.icon).id, now.icon) << "the icon came back with another picture";
  parkPointer();

  // Wine's notification area sends WM_CONTEXTMENU only for an icon that asked
  // for a version, and the program opens its menu on nothing else: the menu
  // opens only if the icon added again asked once more.
  clickAt(centre(iconRect()), button::right);
  ASSERT_TRUE(openMenu()) << "a right click on the icon opens no menu";
  ASSERT_TRUE(menuKey(VK_UP));  // the last item: Exit
  EXPECT_TRUE(menuChoose());
  ASSERT_EQ(WaitForSingleObject(process_, 10000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "Exit did not end the program";
  DWORD status = 0xFFFFFFFF;
  GetExitCodeProcess(process_, &status);
  EXPECT_EQ(status, 0u);
  CloseHandle(process_);
  process_ = nullptr;
  EXPECT_TRUE(noTrayIcon()) << "the icon stays after Exit";
  EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr);
}

}  // namespace
