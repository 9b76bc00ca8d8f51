// The tray's balloons on a real widget window under Wine: shown from the real
// tray icon, and a click on one posted to the window as the notification
// area posts it; and the record of balloons shown, read at start.

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "group_picker_windows.hpp"
#include "headline.hpp"
#include "main_windows.hpp"
#include "notices.hpp"
#include "notices_windows.hpp"
#include "power_windows.hpp"
#include "settings_panel_windows.hpp"
#include "test_support.hpp"
#include "theme_panel_windows.hpp"
#include "window_messages.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

class Balloons : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    prefs& p = s_.app.appPrefs;
    p.City = "kyiv";
    p.RefreshMinutes = 0;  // nothing downloads here
    p.AlertLeads = {};     // only the kinds a test asks for
    p.ReturnAlertMinutes = 0;
    p.PowerLog = true;
    s_.app.currentQueue = "3.1";
    // An outage going on, with more of the day's and tomorrow's to come.
    s_.app.schedule.currentSnapshot = {"kyiv", "3.1", now_, {going_, tomorrow_}};
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.Balloons"));
    win::updateTray(s_);
    ASSERT_TRUE(s_.trayIconShown);
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  // "Schedule changed" for tomorrow: the download replaced a schedule
  // without tomorrow's outage.
  void showChange() {
    const snapshot before{"kyiv", "3.1", now_ - 10min, {going_}};
    win::notifyReplaced(s_, before);
    ASSERT_EQ(s_.lastNotice.kind, noticeKind::scheduleChange);
    EXPECT_EQ(s_.app.sentNotices.size(), 1u);
  }

  // "Battery may run out": on battery with a minute left, power due back in two hours.
  void showBatteryWarning() {
    s_.app.power.status = {true, 9, 60};
    win::notify(s_);
    ASSERT_EQ(s_.lastNotice.kind, noticeKind::battery);
  }

  // A click on the balloon, as the notification area tells the icon's window
  // under NOTIFYICON_VERSION_4: the event and the icon's id, and where.
  void clickBalloon() {
    PostMessageW(s_.mainWindow, messageId(windowMessage::tray), MAKEWPARAM(900, 700),
                 MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  bool visible() const { return IsWindowVisible(s_.mainWindow) != FALSE; }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  instant now_ = clockNow();
  slot going_{now_ - 1h, now_ + 2h, false};
  slot tomorrow_{shownDay(now_, 1) + 10h, shownDay(now_, 1) + 12h, false};
  win::shell s_;
};

TEST_F(Balloons, AClickOnTheBatteryWarningKeepsTheTab) {
  // The change's balloon came first and the user went back to today since.
  showChange();
  showBatteryWarning();
  win::show(s_);
  s_.selectedTab = 0;
  win::hide(s_);

  clickBalloon();
  EXPECT_TRUE(visible());
  EXPECT_EQ(s_.selectedTab, 0) << "the click opened the tab of the earlier change";
}

TEST_F(Balloons, AClickOnAChangeUncoversItsDay) {
  showChange();
  const struct {
    const char* name;
    void (*cover)(win::shell&);
  } covers[] = {
      {"the week view", [](win::shell& s) { win::showPowerWeek(s); }},
      {"the settings", [](win::shell& s) { win::showSettings(s); }},
      {"the theme picker",
       [](win::shell& s) {
         win::showSettings(s);
         win::openThemePanel(s);
       }},
      {"the group picker", [](win::shell& s) { win::openGroupPicker(s); }},
  };
  for (const auto& c : covers) {
    c.cover(s_);
    win::hide(s_);
    s_.selectedTab = 0;

    clickBalloon();
    EXPECT_TRUE(visible()) << c.name;
    EXPECT_EQ(win::shownOf(s_), (shownPanel{panelKind::main, 1})) << c.name;
  }
}

TEST_F(Balloons, OneAtATimeAndEachOnce) {
  // The change first, at its download; the battery at the next call; then
  // nothing more, and the record on disk holds both.
  showChange();
  showBatteryWarning();
  win::notify(s_);
  EXPECT_EQ(s_.lastNotice.kind, noticeKind::battery);
  EXPECT_EQ(s_.app.sentNotices.size(), 2u);
  EXPECT_EQ(decodeNotices(kestro::testing::readFile(appData_.path() / "KestroTray" /
                                                    std::string(kNoticesFile))),
            s_.app.sentNotices);
}

TEST_F(Balloons, TheRecordIsTakenOverFromTheOlderStoreAtStart) {
  const std::int64_t now = splitSeconds(clockNow()).whole.time_since_epoch().count();
  const auto folder = appData_.path() / "KestroTray";
  std::filesystem::create_directories(folder);
  const std::string recent = "kyiv/3.1/" + std::to_string(now - 3600);
  const std::string older =
      "{\"" + recent + "\":" + std::to_string(now - 1800) + ",\"kyiv/3.1/1700000000\":1700000000}";
  kestro::testing::writeFile(folder / std::string(kLegacyNoticesFile), older);
  s_.app.appPrefs.AlertMinutes = 15;

  // The older store's keys gain the single lead time of that version; what
  // is older than three days goes; the current store is written, the older
  // one left as it was.
  win::restoreNotices(s_);
  const notices expected{{recent, now - 1800}, {recent + "/15", now - 1800}};
  EXPECT_EQ(s_.app.sentNotices, expected);
  EXPECT_EQ(decodeNotices(kestro::testing::readFile(folder / std::string(kNoticesFile))), expected);
  EXPECT_EQ(kestro::testing::readFile(folder / std::string(kLegacyNoticesFile)), older);

  // Once there is a current store, the older one is not read again.
  kestro::testing::writeFile(folder / std::string(kNoticesFile),
                             "{\"lviv/1.1/60/5\":" + std::to_string(now) + "}");
  win::restoreNotices(s_);
  EXPECT_EQ(s_.app.sentNotices, (notices{{"lviv/1.1/60/5", now}}));
}

}  // namespace
