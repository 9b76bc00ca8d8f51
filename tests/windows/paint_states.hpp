#pragma once
// The panel states that the paint image and text fit tests paint: one
// widget shell in process, set up as each state asks, painted by panelPaint
// at one fixed instant at the client size of each of four DPIs.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "contrast_windows.hpp"
#include "display.hpp"
#include "group_picker_windows.hpp"
#include "hover.hpp"
#include "kyiv_zone.hpp"
#include "main_panel.hpp"
#include "main_windows.hpp"
#include "png_codec.hpp"
#include "power_log.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "test_support.hpp"
#include "theme_panel_windows.hpp"
#include "time.hpp"

namespace kestro::testing {

using namespace std::chrono_literals;

inline instant at(const char* rfc3339) {
  return parseRfc3339(rfc3339).value().at;
}

// A Friday afternoon in Kyiv (UTC+2 in December).
inline const instant kNow = at("2026-12-18T14:37:25+02:00");
inline const instant kToday = day(kNow);
inline const instant kTomorrow = kToday + 24h;

// The widget on Wine's desktop of 1280 × 800 scaled by DPI/96 with a 40-pixel
// taskbar, as scripts/wine-run gives it: the design size fits at each of these
// DPIs, so the client is the design size × 1.1 × DPI/96.
inline constexpr int kDpis[] = {96, 120, 144, 192};
inline pixelSize clientAt(int dpi) {
  return widgetDimensions(dpi, 1280 * dpi / 96, 760 * dpi / 96);
}

// A schedule downloaded 20 minutes ago: today a definite outage over, one
// going on now and a possible one to come; tomorrow two definite and a
// possible one.
inline snapshot busyDays(std::string_view region) {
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
inline powerLog weekLog(const snapshot& snap) {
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

inline incidentData threeReports(std::string_view region) {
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
inline constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

inline bool setDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

inline void useTheme(win::shell& s, const char* key, bool highContrast = false) {
  ASSERT_TRUE(setDword(win::kSeamKey, win::kHighContrastSeam, highContrast ? 1 : 0));
  s.app.appPrefs.Theme = key;
  win::applyTheme(s.theme, key);
  ASSERT_EQ(s.theme.highContrast, highContrast);
}

struct paintState {
  const char* name;
  void (*setUp)(win::shell&);
};

inline void PrintTo(const paintState& state, std::ostream* out) {
  *out << state.name;
}

// Each starts from the Russian dark panel of Kyiv's group 3.1 on today's tab,
// busyDays shown, on mains, no hover and no focus ring.
inline const paintState kStates[] = {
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
    {"week-high-contrast",
     [](win::shell& s) {
       useTheme(s, "dark", true);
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
    {"focus-place",
     [](win::shell& s) {
       s.focusCues = true;
       s.mainFocus = kFieldSettlement;
     }},
    {"focus-schedule-en",
     [](win::shell& s) {
       s.app.appPrefs.Lang = 2;
       s.focusCues = true;
       s.mainFocus = kFieldScheduleLink;
     }},
    {"today-en-light",
     [](win::shell& s) {
       s.app.appPrefs.Lang = 2;
       useTheme(s, "light");
     }},
    {"settings-uk-sand",
     [](win::shell& s) {
       s.app.appPrefs.Lang = 1;
       s.app.appPrefs.AlertLeads = {5, 15, 60};
       s.app.appPrefs.ReturnAlertMinutes = 10;
       useTheme(s, "sand");
       s.settingsOpen = true;
     }},
    // The settings panel scrolled to its last cards by the keyboard: the
    // focus on the return reminder, the bar showing where the view lies.
    {"settings-scrolled",
     [](win::shell& s) {
       s.app.appPrefs.ReturnAlertMinutes = 30;
       s.settingsOpen = true;
       s.settingsFocus = 9;
       s.settingsScroll = 2;
     }},
};

// A fresh shell per test: the state's set-up runs on it, and paintAt paints it.
class paintedPanel : public ::testing::TestWithParam<paintState> {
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

}  // namespace kestro::testing
