// What the panels paint, pixel for pixel: each state below, painted by
// panelPaint at one fixed instant into a memory DC of the widget's client
// size at 96, 120, 144 and 192 DPI, must equal its reference image
// tests/windows/paint_images/<state>-<dpi>.png. A mismatch or a missing
// reference fails and leaves the paint (<state>-<dpi>.actual.png) and a diff
// (<state>-<dpi>.diff.png, differing pixels magenta) in KESTRO_SCREENSHOT_DIR.
//
// After a deliberate change of the look, write the references anew and look
// at the images git shows as changed:
//   KESTRO_PAINT_IMAGES_UPDATE=1 ctest --preset windows-demo -R paint_images

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "contrast_windows.hpp"
#include "display.hpp"
#include "group_picker_windows.hpp"
#include "hover.hpp"
#include "kyiv_zone.hpp"
#include "main_windows.hpp"
#include "png_codec.hpp"
#include "power_log.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "test_support.hpp"
#include "theme_panel_windows.hpp"
#include "time.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using kestro::testing::image;

instant at(const char* rfc3339) {
  return parseRfc3339(rfc3339).value().at;
}

// A Friday afternoon in Kyiv (UTC+2 in December).
const instant kNow = at("2026-12-18T14:37:25+02:00");
const instant kToday = day(kNow);
const instant kTomorrow = kToday + 24h;

// The widget on Wine's desktop of 1280 × 800 scaled by DPI/96 with a 40-pixel
// taskbar, as scripts/wine-run gives it: the design size fits at each of these
// DPIs, so the client is the design size × 1.1 × DPI/96.
constexpr int kDpis[] = {96, 120, 144, 192};
pixelSize clientAt(int dpi) {
  return widgetDimensions(dpi, 1280 * dpi / 96, 760 * dpi / 96);
}

// A schedule downloaded 20 minutes ago: today a definite outage over, one
// going on now and a possible one to come; tomorrow two definite and a
// possible one.
snapshot busyDays(std::string_view region) {
  return {std::string(region),
          "3.1",
          kNow - 20min,
          {{kToday + 6h, kToday + 9h + 30min, false},
           {kToday + 13h, kToday + 16h + 30min, false},
           {kToday + 19h, kToday + 21h, true},
           {kTomorrow + 2h, kTomorrow + 5h, false},
           {kTomorrow + 10h, kTomorrow + 13h + 30min, true},
           {kTomorrow + 17h, kTomorrow + 20h + 30min, false}}};
}

// A week of the power log: outages on battery, one while the PC was off
// (approximate ends), a clean exit, and one on battery going on now; with
// each day's schedule as downloaded.
powerLog weekLog(const snapshot& snap) {
  powerLog log;
  recordStart(log, std::nullopt, at("2026-12-12T08:00:00+02:00"), at("2026-12-12T07:58:00+02:00"),
              false);
  recordEvent(log, at("2026-12-13T10:15:00+02:00"), "battery");
  recordEvent(log, at("2026-12-13T12:40:00+02:00"), "mains");
  recordStart(log, at("2026-12-14T22:30:00+02:00"), at("2026-12-15T06:10:00+02:00"),
              at("2026-12-15T06:05:00+02:00"), false);
  recordEvent(log, at("2026-12-16T17:00:00+02:00"), "battery");
  recordEvent(log, at("2026-12-16T19:05:00+02:00"), "mains");
  recordEvent(log, at("2026-12-17T18:00:00+02:00"), "battery");
  recordEvent(log, at("2026-12-17T18:40:00+02:00"), "mains");
  recordStart(log, at("2026-12-18T03:10:00+02:00"), at("2026-12-18T07:30:00+02:00"),
              at("2026-12-18T07:28:00+02:00"), false);
  recordEvent(log, at("2026-12-18T09:00:00+02:00"), "battery");
  recordEvent(log, at("2026-12-18T11:20:00+02:00"), "mains");
  recordEvent(log, at("2026-12-18T14:02:00+02:00"), "battery");
  for (int back = 6; back >= 1; --back) {
    const instant d = kToday - 24h * back;
    const auto h = std::chrono::hours(back % 3 * 2);
    scheduledDay scheduled{snap.Region, snap.Queue, {{d + 6h + h, d + 9h + h, false}}};
    if (back % 2 == 0) scheduled.Slots.push_back({d + 16h, d + 18h + 30min, true});
    log.Days[dateKey(kyivDate(d))] = scheduled;
  }
  keepDays(log, snap, kNow);
  return log;
}

incidentData threeReports(std::string_view region) {
  incidentData data;
  data.Region = std::string(region);
  data.Lookup = "https://example.org/lookup";
  data.Checked = kNow - 4min;
  data.SourceChecked = kNow - 12min;
  data.Notices = {
      {"Через аварійну ситуацію в енергосистемі в Київській області застосовано графіки "
       "аварійних відключень. Просимо споживати електроенергію ощадливо.",
       "https://example.org/post/1", "", kNow - 40min, true},
      {"Відновлено живлення споживачів Голосіївського району після пошкодження кабельної лінії.",
       "https://example.org/post/2", "Обленерго · Telegram", kNow - 3h, false},
      {"Планові ремонтні роботи на вул. Січових Стрільців, 12–20, з 09:00 до 17:00 19 грудня.",
       "https://example.org/post/3", "Обленерго · Telegram", kNow - 17h - 25min, false},
  };
  return data;
}

// The registry values the paint reads, held still for the run: the app mode
// of the "system" theme and the test build's high-contrast answer.
constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool setDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

void useTheme(win::shell& s, const char* key, bool highContrast = false) {
  ASSERT_TRUE(setDword(win::kSeamKey, win::kHighContrastSeam, highContrast ? 1 : 0));
  s.app.appPrefs.Theme = key;
  win::applyTheme(s.theme, key);
  ASSERT_EQ(s.theme.highContrast, highContrast);
}

struct paintState {
  const char* name;
  void (*setUp)(win::shell&);
};

void PrintTo(const paintState& state, std::ostream* out) {
  *out << state.name;
}

// Each starts from the Russian dark panel of Kyiv's group 3.1 on today's tab,
// busyDays shown, on mains, no hover and no focus ring.
const paintState kStates[] = {
    {"today", [](win::shell&) {}},
    {"tomorrow", [](win::shell& s) { s.selectedTab = 1; }},
    {"no-group",
     [](win::shell& s) {
       s.app.appPrefs.Queues.clear();
       s.app.currentQueue.clear();
       s.app.schedule.currentSnapshot = {};
     }},
    {"no-schedule", [](win::shell& s) { s.app.schedule.currentSnapshot = {}; }},
    {"loading",
     [](win::shell& s) {
       s.app.schedule.currentSnapshot = {};
       s.app.schedule.fetching = true;
     }},
    {"stale",
     [](win::shell& s) {
       s.app.schedule.currentSnapshot.Saved = kNow - 3h;
       s.app.schedule.fetchFailed = true;
     }},
    {"empty-feed",
     [](win::shell& s) {
       s.app.schedule.currentSnapshot.Saved = kNow - 5min;
       s.app.schedule.currentSnapshot.Slots.clear();
     }},
    {"incidents",
     [](win::shell& s) {
       s.app.incidents.current = threeReports(s.app.region());
       s.selectedTab = 2;
     }},
    {"settings", [](win::shell& s) { s.settingsOpen = true; }},
    {"themes",
     [](win::shell& s) {
       s.settingsOpen = true;
       win::openThemePanel(s);
     }},
    {"groups", [](win::shell& s) { win::openGroupPicker(s); }},
    {"week",
     [](win::shell& s) {
       s.app.power.log = weekLog(s.app.schedule.currentSnapshot);
       s.weekOpen = true;
     }},
    {"battery",
     [](win::shell& s) {
       s.app.power.log = weekLog(s.app.schedule.currentSnapshot);
       s.app.power.status = {true, 64, 45 * 60};
     }},
    {"high-contrast", [](win::shell& s) { useTheme(s, "dark", true); }},
    {"focus-ring",
     [](win::shell& s) {
       s.focusCues = true;
       s.mainFocus = kFieldGroup;
     }},
    {"today-en-light",
     [](win::shell& s) {
       s.app.appPrefs.Lang = 2;
       useTheme(s, "light");
     }},
    {"settings-uk-sand",
     [](win::shell& s) {
       s.app.appPrefs.Lang = 1;
       useTheme(s, "sand");
       s.settingsOpen = true;
     }},
};

std::filesystem::path referenceDir() {
  return kestro::testing::windowsPath(KESTRO_PAINT_IMAGES_DIR);
}
std::filesystem::path outputDir() {
  return kestro::testing::windowsPath(KESTRO_SCREENSHOT_DIR);
}
bool updating() {
  const char* update = std::getenv("KESTRO_PAINT_IMAGES_UPDATE");
  return update && std::string(update) == "1";
}

struct difference {
  long count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

difference compare(const image& expected, const image& actual) {
  difference d;
  d.left = actual.width;
  d.top = actual.height;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (expected.at(x, y) == actual.at(x, y)) continue;
      ++d.count;
      d.left = std::min(d.left, x);
      d.right = std::max(d.right, x);
      d.top = std::min(d.top, y);
      d.bottom = std::max(d.bottom, y);
    }
  }
  return d;
}

// The paint darkened, with the pixels that differ from the reference magenta.
image diffImage(const image& expected, const image& actual) {
  image out = actual;
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const std::uint32_t p = actual.pixels[i];
    out.pixels[i] = expected.pixels[i] != p ? 0xFF00FF : (p >> 2) & 0x3F3F3F;
  }
  return out;
}

void writeImage(const std::filesystem::path& file, const image& picture) {
  std::filesystem::create_directories(file.parent_path());
  kestro::testing::writeFile(file, kestro::testing::encodePng(picture));
}

std::optional<image> readReference(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return std::nullopt;
  return kestro::testing::decodePng(kestro::testing::readFile(file));
}

class PaintImages : public ::testing::TestWithParam<paintState> {
 protected:
  static void SetUpTestSuite() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                     nullptr, &value, &size) == ERROR_SUCCESS) {
      appMode_ = value;
    }
    ASSERT_TRUE(setDword(kPersonalize, L"AppsUseLightTheme", 0));
  }
  static void TearDownTestSuite() {
    RegDeleteTreeW(HKEY_CURRENT_USER, win::kSeamKey);
    if (appMode_) {
      setDword(kPersonalize, L"AppsUseLightTheme", *appMode_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    }
  }

  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    s_.brandIcon.reset(win::nativeIcon(s_.moduleHandle, 101, 64));
    ASSERT_TRUE(s_.brandIcon) << "the test program carries the widget's icon";
    s_.app.appPrefs.City = "kyiv";
    s_.app.appPrefs.Queues = {{"kyiv", "3.1"}};
    s_.app.currentQueue = "3.1";
    s_.app.schedule.currentSnapshot = busyDays(s_.app.region());
    useTheme(s_, "dark");
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.PaintImages"));
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  // One paint of the panel at `dpi`'s client size; the window, which the
  // paint reads its size from, is sized to it first.
  std::optional<image> paintAt(int dpi) {
    const pixelSize size = clientAt(dpi);
    SetWindowPos(s_.mainWindow, nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(s_.mainWindow, &client);
    EXPECT_EQ(client.right, size.width);
    EXPECT_EQ(client.bottom, size.height);
    return kestro::testing::drawnImage(size.width, size.height, 0, [&](HDC dc) {
      win::panelPaint(s_, dc, kNow);
      return true;
    });
  }

  win::shell s_;

 private:
  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  static inline std::optional<DWORD> appMode_;
};

TEST_P(PaintImages, MatchTheReferencePixelForPixel) {
  GetParam().setUp(s_);
  if (HasFatalFailure()) return;
  for (const int dpi : kDpis) {
    const std::string name = std::string(GetParam().name) + "-" + std::to_string(dpi);
    SCOPED_TRACE(name);
    const std::optional<image> painted = paintAt(dpi);
    ASSERT_TRUE(painted) << "no bitmap to paint into";
    // The first paint at a size made its fonts and corner bitmaps; a repaint
    // from the caches must not differ from it.
    const std::optional<image> again = paintAt(dpi);
    ASSERT_TRUE(again);
    EXPECT_EQ(compare(*painted, *again).count, 0) << "a repaint differs from the first paint";

    const std::filesystem::path reference = referenceDir() / (name + ".png");
    const std::filesystem::path actual = outputDir() / (name + ".actual.png");
    const std::filesystem::path diff = outputDir() / (name + ".diff.png");
    std::filesystem::remove(actual);
    std::filesystem::remove(diff);
    const std::optional<image> expected = readReference(reference);
    if (updating()) {
      if (!expected || *expected != *painted) {
        writeImage(reference, *painted);
        std::printf("paint_images: wrote %s\n", reference.string().c_str());
      }
      continue;
    }
    if (!expected) {
      writeImage(actual, *painted);
      ADD_FAILURE() << reference.string() << " is missing or not an 8-bit RGB PNG; the paint is "
                    << actual.string() << " (KESTRO_PAINT_IMAGES_UPDATE=1 writes the references)";
      continue;
    }
    if (expected->width != painted->width || expected->height != painted->height) {
      writeImage(actual, *painted);
      ADD_FAILURE() << name << ": the paint is " << painted->width << " x " << painted->height
                    << ", the reference " << expected->width << " x " << expected->height
                    << "; the paint is " << actual.string();
      continue;
    }
    const difference d = compare(*expected, *painted);
    if (d.count == 0) continue;
    writeImage(actual, *painted);
    writeImage(diff, diffImage(*expected, *painted));
    ADD_FAILURE() << name << ": " << d.count << " pixels differ from the reference, within x "
                  << d.left << ".." << d.right << ", y " << d.top << ".." << d.bottom
                  << "; the paint is " << actual.string() << ", the diff " << diff.string();
  }
}

INSTANTIATE_TEST_SUITE_P(States, PaintImages, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<paintState>& state) {
                           std::string name = state.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A reference no state paints any more would pass unnoticed forever.
TEST(PaintImageFiles, EachReferenceBelongsToAStateAndDpi) {
  std::set<std::string> painted;
  for (const paintState& state : kStates) {
    for (const int dpi : kDpis) {
      painted.insert(std::string(state.name) + "-" + std::to_string(dpi) + ".png");
    }
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(referenceDir(), error)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(painted.contains(file)) << file << " is painted by no state";
  }
  EXPECT_FALSE(error) << referenceDir().string() << ": " << error.message();
}

}  // namespace
