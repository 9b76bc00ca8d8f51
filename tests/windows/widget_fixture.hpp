#pragma once
// What the scenarios that drive the widget share: one run of the real
// KestroTray.exe with a prepared place, theme and language, the colours read
// back from the screen at design points, the stand-in's fault control and
// the screenshots. Each test program defines KESTRO_TRAY_EXE and
// KESTRO_SCREENSHOT_DIR and names its suite in prepareScenarios.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "win_handles.hpp"
#include "window_messages.hpp"

namespace kestro::testing {

using namespace std::chrono_literals;

inline constexpr wchar_t kWindowClass[] = L"KestroTray.Ladan.Main";
inline constexpr UINT kMsgShow = messageId(windowMessage::show);  // what a second start posts

// The colours the checks read back, 0xRRGGBB as the theme table gives them.
struct colours {
  std::uint32_t background, card, selectedFill, outage, possible, accent, good;
};
struct themeColours {
  std::string_view key;
  colours c;
};
inline constexpr themeColours kThemes[] = {
    {"dark", {0x111522, 0x1b2235, 0x2b344b, 0xffbe78, 0xf8dd79, 0xb7bdff, 0x8be5c3}},
    {"light", {0xf3f5fd, 0xffffff, 0xe0e5fa, 0xb3500f, 0x816200, 0x3442b7, 0x087562}},
    {"ocean", {0x061724, 0x103048, 0x153d58, 0xffb981, 0xffdb8b, 0x7cd9ff, 0x79f2db}},
    {"sand", {0xf2e3d1, 0xfff5e8, 0xedd8bc, 0x994022, 0x755212, 0x77401c, 0x245b45}},
};

inline colours coloursOf(std::string_view theme) {
  for (const themeColours& each : kThemes) {
    if (each.key == theme) return each.c;
  }
  ADD_FAILURE() << "no colours for theme " << theme;
  return kThemes[0].c;
}

inline std::string hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour));
  return text;
}

inline std::filesystem::path screenshotDir() {
  return windowsPath(KESTRO_SCREENSHOT_DIR);
}

// --- Real input -----------------------------------------------------------

// The pointer rests in the screen's top-left corner, away from the widget,
// so that no hover highlight changes what the panel shows.
inline void parkPointer() {
  SetCursorPos(0, 0);
}

// --- The stand-in's fault control --------------------------------------------

// POST or DELETE on the stand-in's scenario book; "" on its 204 answer, else
// what went wrong.
inline std::string standinControl(const wchar_t* verb, const std::string& object,
                                  const std::string& body) {
  const answer a = standin(verb, object, body);
  if (a.status == 204) return {};
  return a.status == 0 ? a.body : "HTTP " + std::to_string(a.status) + ": " + a.body;
}

// Makes the stand-in answer the group's feed with `fields` (scenario JSON
// members) until the scope ends.
class feedFault {
 public:
  feedFault(std::string path, const std::string& fields) : path_(std::move(path)) {
    EXPECT_EQ(standinControl(L"POST", "/_standin/scenario",
                             R"({"path":")" + path_ + "\"," + fields + "}"),
              "")
        << "the stand-in did not take the fault for " << path_;
  }
  ~feedFault() {
    EXPECT_EQ(standinControl(L"DELETE", "/_standin/scenario?path=" + path_, ""), "")
        << "the fault for " << path_ << " stays";
  }
  feedFault(const feedFault&) = delete;
  feedFault& operator=(const feedFault&) = delete;

 private:
  std::string path_;
};

// --- Where things are on the panel -------------------------------------------

// The pixel at the centre of a design unit, for a client of `client` pixels.
inline POINT designPixel(int x, int y, SIZE client) {
  return {static_cast<LONG>((2 * x + 1) * client.cx / (2 * kDesignWidth)),
          static_cast<LONG>((2 * y + 1) * client.cy / (2 * kDesignHeight))};
}

struct sample {
  int x = 0, y = 0;  // design units
  std::uint32_t colour = 0;
  std::string what;
};

inline ::testing::AssertionResult shows(const image& shot, SIZE client, const sample& s) {
  const POINT p = designPixel(s.x, s.y, client);
  if (!shot.contains(p.x, p.y)) {
    return ::testing::AssertionFailure()
           << s.what << ": pixel " << p.x << "," << p.y << " lies outside the capture";
  }
  const std::uint32_t got = shot.at(p.x, p.y);
  if (got == s.colour) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << s.what << " at design " << s.x << "," << s.y << " (pixel " << p.x << "," << p.y
         << "): expected " << hex(s.colour) << ", got " << hex(got);
}

inline bool showsAll(const image& shot, SIZE client, const std::vector<sample>& samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [&](const sample& s) { return static_cast<bool>(shows(shot, client, s)); });
}

// The pixels of a design rectangle, to tell two looks of one control apart.
inline std::vector<std::uint32_t> designArea(const image& shot, SIZE client, RECT area) {
  const POINT from = designPixel(area.left, area.top, client);
  const POINT to = designPixel(area.right, area.bottom, client);
  std::vector<std::uint32_t> out;
  for (LONG y = from.y; y < to.y; ++y) {
    for (LONG x = from.x; x < to.x; ++x) {
      if (shot.contains(x, y)) out.push_back(shot.at(x, y));
    }
  }
  return out;
}

// --- One run of the program --------------------------------------------------

struct placeSetup {
  std::string theme = "dark";
  int lang = 0;
  std::string city = "kyiv";
  std::string group = "3.1";  // "" leaves the settlement without a group
  int refreshMinutes = 15;
  std::optional<snapshot> cache;                   // stored before the start
  std::map<std::string, std::string> otherGroups;  // remembered for other settlements
  std::vector<locationPreset> places;              // saved places
};

inline placeSetup place(std::string theme, int lang, std::string city, std::string group,
                        int refreshMinutes = 15) {
  placeSetup out;
  out.theme = std::move(theme);
  out.lang = lang;
  out.city = std::move(city);
  out.group = std::move(group);
  out.refreshMinutes = refreshMinutes;
  return out;
}

inline int expectedDpi() {
  if (const char* wanted = std::getenv("KESTRO_WINE_DPI"); wanted && *wanted) {
    return std::atoi(wanted);
  }
  return 0;  // whatever the prefix has
}

class widgetTest : public ::testing::Test {
 protected:
  void TearDown() override { quit(); }

  // Writes the settings (and the cached snapshot), starts the program with
  // its widget shown and waits until the widget is in front.
  void start(const placeSetup& setup) {
    setup_ = setup;
    colours_ = coloursOf(setup.theme);
    ASSERT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "another instance is running";
    const auto folder = settingsFolder();
    std::filesystem::create_directories(folder);
    prefs p;
    p.City = setup.city;
    p.Lang = setup.lang;
    p.Theme = setup.theme;
    p.Queues = setup.otherGroups;
    if (!setup.group.empty()) p.Queues[setup.city] = setup.group;
    p.RefreshMinutes = setup.refreshMinutes;
    p.Locations = setup.places;
    kestro::testing::writeFile(folder / std::string(kSettingsFile), encodePrefs(p));
    if (setup.cache) {
      kestro::testing::writeFile(cacheFile(), encodeSnapshot(*setup.cache));
    }
    parkPointer();

    process_ = startProgram(KESTRO_TRAY_EXE, L"");  // no switch: widget shown
    ASSERT_NE(process_, nullptr);
    ASSERT_TRUE(eventually([&] {
      window_ = FindWindowW(kWindowClass, nullptr);
      return window_ && IsWindowVisible(window_);
    })) << "the widget did not appear";
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window_; }))
        << "the widget did not come to the front";
    ASSERT_TRUE(drawn(window_)) << "the widget is not on the screen";
  }

  void quit() {
    endProgram(process_, window_);
    window_ = nullptr;
  }

  std::filesystem::path settingsFolder() const { return appData_.path() / "KestroTray"; }
  std::string_view region() const { return city(setup_.city).region; }
  std::filesystem::path cacheFile() const {
    return settingsFolder() / cacheName(region(), setup_.group);
  }
  snapshot cached() const { return decodeSnapshot(kestro::testing::readFile(cacheFile())); }

  SIZE clientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right - client.left, client.bottom - client.top};
  }
  int dpi() const { return static_cast<int>(GetDpiForWindow(window_)); }

  std::optional<image> capture() const {
    RECT frame{};
    if (!GetWindowRect(window_, &frame)) return std::nullopt;
    return kestro::testing::captureScreen(frame);
  }

  // Asks for a repaint and waits until the screen shows the panel steadily
  // (two captures in a row alike) and `ready` holds; the last capture either way.
  image settled(const std::function<bool(const image&)>& ready, std::chrono::milliseconds limit) {
    InvalidateRect(window_, nullptr, FALSE);
    std::optional<image> last;
    eventually(
        [&] {
          auto now = capture();
          const bool steady = now && last && *now == *last && ready(*now);
          last = std::move(now);
          return steady;
        },
        limit);
    return last.value_or(image{});
  }
  image settledOn(const std::vector<sample>& samples, std::chrono::milliseconds limit = 10s) {
    const SIZE client = clientSize();
    return settled([&](const image& shot) { return showsAll(shot, client, samples); }, limit);
  }

  // Saves the capture as "<theme>-<ru|uk|en>-<state>-<dpi>.png".
  void save(const image& shot, std::string_view state) const {
    static constexpr std::string_view kLangs[] = {"ru", "uk", "en"};
    const std::string name = setup_.theme + "-" + std::string(kLangs[setup_.lang]) + "-" +
                             std::string(state) + "-" + std::to_string(dpi()) + ".png";
    EXPECT_TRUE(kestro::testing::writePng(screenshotDir() / name, shot)) << name;
  }

  void expectSamples(const image& shot, const std::vector<sample>& samples) const {
    const SIZE client = clientSize();
    for (const sample& s : samples) EXPECT_TRUE(shows(shot, client, s));
  }

  // The window's size, place and shape on its monitor.
  void expectPlacedAndShaped() const {
    const int windowDpi = dpi();
    if (const int wanted = expectedDpi(); wanted != 0) {
      EXPECT_EQ(windowDpi, wanted) << "the program does not see the prefix's DPI";
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    const pixelSize expected =
        widgetDimensions(windowDpi, work.right - work.left, work.bottom - work.top);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(window_, &frame));
    EXPECT_EQ(frame.right - frame.left, expected.width) << "at " << windowDpi << " DPI";
    EXPECT_EQ(frame.bottom - frame.top, expected.height) << "at " << windowDpi << " DPI";
    EXPECT_EQ(frame.right, work.right - 12) << "12 pixels inside the work area";
    EXPECT_EQ(frame.bottom, work.bottom - 12) << "12 pixels inside the work area";
    const SIZE client = clientSize();
    EXPECT_EQ(client.cx, frame.right - frame.left) << "the widget has no frame of its own";
    EXPECT_EQ(client.cy, frame.bottom - frame.top);

    const regionHandle shape(CreateRectRgn(0, 0, 0, 0));
    const int kind = GetWindowRgn(window_, shape.get());
    ASSERT_TRUE(kind == SIMPLEREGION || kind == COMPLEXREGION) << "no window region: " << kind;
    const LONG w = frame.right - frame.left, h = frame.bottom - frame.top;
    for (POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}}) {
      EXPECT_FALSE(PtInRegion(shape.get(), corner.x, corner.y))
          << "corner " << corner.x << "," << corner.y << " is not cut off";
    }
    EXPECT_TRUE(PtInRegion(shape.get(), w / 2, h / 2));
    EXPECT_TRUE(PtInRegion(shape.get(), w / 2, 0)) << "the top edge is cut";
  }

  // Screen position of a design point of the panel.
  POINT onScreen(int x, int y) const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const POINT p = designPixel(x, y, clientSize());
    return {frame.left + p.x, frame.top + p.y};
  }

  // The colour the screen shows at a design point of the panel.
  std::uint32_t colourAt(int x, int y) const {
    const POINT p = onScreen(x, y);
    const auto shot = kestro::testing::captureScreen({p.x, p.y, p.x + 1, p.y + 1});
    return shot ? shot->at(0, 0) : 0xFFFFFFFF;
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  placeSetup setup_;
  colours colours_{};
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace kestro::testing
