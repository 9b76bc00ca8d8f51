// The group picker in the real widget window under Wine: opened by F2, driven
// by keys, clicks and mouse moves sent to the window procedure, the choice
// reaching the settings file and the schedule shown, and what one paint
// puts on the pixels. Screenshots of the picker go to KESTRO_SCREENSHOT_DIR.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "group_picker.hpp"
#include "hover.hpp"
#include "main_panel.hpp"
#include "main_windows.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "test_support.hpp"
#include "themes.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using kestro::testing::image;

class GroupPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    s_.app.appPrefs.City = "kyiv";
    s_.app.appPrefs.Queues = {{"kyiv", "3.1"}};
    s_.app.appPrefs.RefreshMinutes = 0;  // nothing downloads here
    s_.app.currentQueue = "3.1";
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.GroupPicker"));
    win::show(s_);  // sized for the screen's DPI, so design units and pixels differ
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  void key(WPARAM vk) { SendMessageW(s_.mainWindow, WM_KEYDOWN, vk, 0); }
  LPARAM at(int x, int y) const { return MAKELPARAM(s_.geo.client.px(x), s_.geo.client.py(y)); }
  void click(int x, int y) { SendMessageW(s_.mainWindow, WM_LBUTTONUP, 0, at(x, y)); }
  void move(int x, int y) { SendMessageW(s_.mainWindow, WM_MOUSEMOVE, 0, at(x, y)); }

  // One paint of the whole client area, read back.
  image paint() {
    const clientArea& c = s_.geo.client;
    auto painted = kestro::testing::drawnImage(c.width, c.height, 0, [&](HDC dc) {
      win::panelPaint(s_, dc, clockNow());
      return true;
    });
    EXPECT_TRUE(painted) << "no bitmap to paint into";
    return painted.value_or(image{});
  }
  // The painted colour at a design point.
  std::uint32_t colourAt(const image& picture, int x, int y) const {
    return picture.at(s_.geo.client.px(x), s_.geo.client.py(y));
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  win::shell s_;
};

TEST_F(GroupPicker, KeysMoveTheFocusAndEnterChoosesTheGroup) {
  // The new group's cached schedule is shown as soon as it is chosen.
  const snapshot cached{
      "kyiv", "6.2", clockNow() - 10min, {{day(clockNow()) + 9h, day(clockNow()) + 11h, false}}};
  persist(cacheName("kyiv", "6.2"), encodeSnapshot(cached));

  key(VK_F2);
  ASSERT_TRUE(s_.groupPickerOpen);
  EXPECT_EQ(s_.groupFocus, 4);  // "3.1"
  for (WPARAM vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}) key(vk);
  EXPECT_EQ(s_.groupFocus, kGroupLink);
  key(VK_UP);
  key(VK_RIGHT);
  EXPECT_EQ(s_.groupFocus, 11);  // "6.2"
  key(VK_RETURN);

  EXPECT_FALSE(s_.groupPickerOpen);
  EXPECT_EQ(s_.app.currentQueue, "6.2");
  EXPECT_EQ(s_.app.appPrefs.Queues.at("kyiv"), "6.2");
  EXPECT_EQ(readPrefs(restore(kSettingsFile), "").Queues.at("kyiv"), "6.2");
  EXPECT_EQ(s_.app.schedule.currentSnapshot, cached);
}

TEST_F(GroupPicker, WithoutAGroupNothingIsFocusedAndEnterOrEscapeChangeNothing) {
  s_.app.currentQueue.clear();
  s_.app.appPrefs.Queues.clear();
  key(VK_F2);
  ASSERT_TRUE(s_.groupPickerOpen);
  EXPECT_EQ(s_.groupFocus, -1);
  key(VK_RETURN);
  EXPECT_TRUE(s_.groupPickerOpen);
  key(VK_LEFT);
  EXPECT_EQ(s_.groupFocus, 11);  // the first Left or Up comes in from the end
  key(VK_ESCAPE);
  EXPECT_FALSE(s_.groupPickerOpen);
  EXPECT_TRUE(IsWindowVisible(s_.mainWindow));
  EXPECT_EQ(s_.app.currentQueue, "");
  EXPECT_EQ(restore(kSettingsFile), "");
}

TEST_F(GroupPicker, ChoosingTheCurrentGroupOnlyCloses) {
  s_.selectedTab = 1;  // a reload of the place would return to today
  key(VK_F2);
  key(VK_SPACE);
  EXPECT_FALSE(s_.groupPickerOpen);
  EXPECT_EQ(s_.app.currentQueue, "3.1");
  EXPECT_EQ(s_.selectedTab, 1);
  EXPECT_EQ(restore(kSettingsFile), "");
}

TEST_F(GroupPicker, TheMouseHoversAndPicksGroupsButNotTheGapBetweenThem) {
  key(VK_F2);
  move(300, 160);  // "1.2"
  EXPECT_EQ(s_.groupHover, 1);
  move(40, 437);
  EXPECT_EQ(s_.groupHover, kGroupLink);
  move(220, 160);
  EXPECT_EQ(s_.groupHover, -1);
  move(30, 30);
  EXPECT_EQ(s_.navHover, kFieldBack);

  click(220, 160);
  EXPECT_TRUE(s_.groupPickerOpen);
  EXPECT_EQ(s_.app.currentQueue, "3.1");
  click(300, 160);
  EXPECT_FALSE(s_.groupPickerOpen);
  EXPECT_EQ(s_.app.currentQueue, "1.2");
  EXPECT_EQ(readPrefs(restore(kSettingsFile), "").Queues.at("kyiv"), "1.2");
}

// Points in the middle of an edge, clear of the anti-aliased corners and the texts.
TEST_F(GroupPicker, PaintsTheChosenGroupFocusHoverAndLink) {
  const int middle = 143 + 45 * 2 + 19;  // half-way down the row of "3.1" and "3.2"
  for (const char* theme : {"dark", "light"}) {
    SCOPED_TRACE(theme);
    win::applyTheme(s_.theme, theme);
    const palette& p = themePalette(theme, false);
    key(VK_F2);
    ASSERT_TRUE(s_.groupPickerOpen);

    // "3.1" chosen and focused: a two-unit ring in the chosen colour.
    image shown = paint();
    EXPECT_EQ(colourAt(shown, 18, middle), p.good);
    EXPECT_EQ(colourAt(shown, 19, middle), p.good);
    EXPECT_EQ(colourAt(shown, 24, middle), p.selectedFill);
    EXPECT_EQ(colourAt(shown, 230, middle), p.card);
    EXPECT_EQ(colourAt(shown, 22, 437), p.selectedFill);  // the link

    // Focus moved to "3.2": the chosen ring thins and "3.2" gets the focus ring.
    key(VK_RIGHT);
    shown = paint();
    EXPECT_EQ(colourAt(shown, 18, middle), p.good);
    EXPECT_EQ(colourAt(shown, 19, middle), p.selectedFill);
    EXPECT_EQ(colourAt(shown, 226, middle), p.accent);
    EXPECT_EQ(colourAt(shown, 230, middle), p.card);

    // The mouse over the chosen group: it shows as any hovered button.
    move(100, middle);
    shown = paint();
    EXPECT_EQ(colourAt(shown, 18, middle), hoverColors(p).ring);
    EXPECT_EQ(colourAt(shown, 24, middle), hoverColors(p).fill);
    key(VK_ESCAPE);
  }
}

TEST_F(GroupPicker, SavesScreenshotsInTwoThemesAndEveryLanguage) {
  const std::string folder = KESTRO_SCREENSHOT_DIR;
  std::filesystem::create_directories(kestro::testing::windowsPath(folder));
  std::printf("group picker screenshots: %s\n", folder.c_str());
  const struct {
    const char* theme;
    const char* city;
  } looks[] = {{"dark", "kyiv"}, {"light", "pryluky"}};
  for (const auto& look : looks) {
    s_.app.appPrefs.City = look.city;
    win::applyTheme(s_.theme, look.theme);
    key(VK_F2);
    key(VK_RIGHT);
    move(30, 400);  // "6.1" under the mouse
    const char* languages[] = {"ru", "uk", "en"};
    for (int lang = 0; lang < 3; ++lang) {
      s_.app.appPrefs.Lang = lang;
      const std::string file = std::string(look.theme) + "-" + languages[lang] + ".png";
      EXPECT_TRUE(
          kestro::testing::writePng(kestro::testing::windowsPath(folder + "/" + file), paint()))
          << file;
    }
    key(VK_ESCAPE);
  }
}

}  // namespace
