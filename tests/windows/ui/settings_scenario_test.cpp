// Places, groups and settings seen from outside: the real KestroTray.exe
// under Wine against the loopback stand-in, driven with real keys and clicks.
// It changes the settlement from its menu, keeps and removes saved places,
// walks the settings panel and the theme picker by keyboard, switches theme
// and language, and registers the program to start at sign-in; it checks
// the settings file, the stand-in's requests, the registry (through Wine's
// own reg.exe) and the colours on the screen, and saves screenshots.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display.hpp"
#include "kyiv_zone.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "widget_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class settingsTest : public widgetTest {
 protected:
  static void SetUpTestSuite() { prepareScenarios("settings", KESTRO_SCREENSHOT_DIR); }

  prefs stored() const {
    return readPrefs(kestro::testing::readFile(settingsFolder() / std::string(kSettingsFile)), "");
  }
  template <class Predicate>
  bool storedBecomes(Predicate holds) const {
    return eventually([&] { return holds(stored()); });
  }

  void saveAs(const image& shot, const std::string& name) const {
    EXPECT_TRUE(kestro::testing::writePng(screenshotDir() / (name + ".png"), shot)) << name;
  }
  // The widget with whatever menus and boxes are open beside it.
  void saveScreen(const std::string& name, std::initializer_list<HWND> besides = {}) const {
    RECT area = rectOf(window_);
    for (HWND each : besides) {
      const RECT r = rectOf(each);
      UnionRect(&area, &area, &r);
    }
    for (HWND menu : openMenus()) {
      const RECT r = rectOf(menu);
      UnionRect(&area, &area, &r);
    }
    if (auto shot = captureScreen(around({area}, 4))) saveAs(*shot, name);
  }
  // The panel once it has stopped changing.
  image steady() {
    return settled([](const image&) { return true; }, 5s);
  }

  // Clicks a design point of the panel as a hand does and takes the pointer away.
  void clickPanel(int x, int y) {
    clickAt(onScreen(x, y), button::left);
    parkPointer();
  }
  void openSettings() {
    clickPanel(358, 37);  // the ⚙ button
    ASSERT_TRUE(eventually([&] { return settingsOnShow(); })) << "the settings panel did not open";
  }

  // The last settings field has a fill of its own.
  bool settingsOnShow() const { return colourAt(230, 385) == colours_.selectedFill; }
  // The left edge of settings field i, where its focus ring is drawn.
  std::uint32_t fieldEdge(int i) const {
    return colourAt(28 + 197 * (i % 2), 105 + 85 * (i / 2) + 22);
  }
  // The left edge of theme card i.
  std::uint32_t cardEdge(int i) const {
    return colourAt(18 + 208 * (i % 2), 90 + 55 * (i / 2) + 24);
  }

  // A point of the timeline half a day away from the current-time marker.
  std::uint32_t timelineColour() const {
    const auto hour = kyivZone().toLocal(clockNow()).time_since_epoch() % 24h;
    return colourAt(hour < 12h ? 318 : 118, 270);
  }

  // A message box of the program, once it is on show.
  static HWND messageBox() {
    HWND box = nullptr;
    eventually([&] {
      box = FindWindowW(L"#32770", L"Кестро Tray");
      return box && IsWindowVisible(box);
    });
    return box;
  }
  static void answer(HWND box, int button) {
    const HWND control = GetDlgItem(box, button);
    ASSERT_NE(control, nullptr) << "the box has no button " << button;
    ASSERT_TRUE(drawn(box)) << "the box is not on the screen";
    clickAt(centre(rectOf(control)), button::left);
    EXPECT_TRUE(eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); }))
        << "the box stays";
  }
  // The widget stays on show under a box of its own and is in front again
  // once the box is answered; should it have hidden, the user opens it again
  // from the tray.
  void showAgain() {
    if (!IsWindowVisible(window_)) clickAt(centre(trayCell(0)), button::left);
    ASSERT_TRUE(
        eventually([&] { return IsWindowVisible(window_) && GetForegroundWindow() == window_; }));
    ASSERT_TRUE(drawn(window_));
  }
};

// A whole day of possible outage, so the cached schedule shows on the timeline.
snapshot allDayPossible(std::string_view region, std::string_view group, instant saved) {
  const instant today = day(clockNow());
  return {std::string(region), std::string(group), saved, {{today, day(today + 36h), true}}};
}

// --- Settlements from the menu ----------------------------------------------------------

using Places = settingsTest;

TEST_F(Places, SettlementMenuByKeyboardAndByMouse) {
  placeSetup setup = place("dark", 0, "kyiv", "3.1");
  setup.otherGroups = {{"lviv", "4.2"}, {"sumy", "1.1"}};
  // Lviv's schedule is cached; its download is slow enough to watch the
  // cached one on show meanwhile.
  const std::string lvivRegion(city("lviv").region);
  std::filesystem::create_directories(settingsFolder());
  kestro::testing::writeFile(settingsFolder() / cacheName(lvivRegion, "4.2"),
                             encodeSnapshot(allDayPossible(lvivRegion, "4.2", clockNow() - 3h)));
  ASSERT_NO_FATAL_FAILURE(start(setup));
  const long long lvivBefore = feedRequests(lvivRegion, "4.2");

  {
    feedFault slow(feedPath(lvivRegion, "4.2"), R"("status":500,"delayMs":4000)");
    const POINT name = onScreen(150, 52);
    clickPanel(150, 52);  // the settlement's name
    const auto places = openMenu();
    ASSERT_TRUE(places) << "the settlement's name opens no menu";
    // At the name, although the pointer left it right after the click.
    RECT menuArea = rectOf(*places);
    InflateRect(&menuArea, 2, 2);
    EXPECT_TRUE(PtInRect(&menuArea, name)) << "the menu opened away from the click";
    // Saved places, where to check, the major cities: Lviv is their ninth.
    ASSERT_TRUE(menuKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(menuKey(VK_DOWN));
    saveScreen("places-menu-keyboard-ru");
    EXPECT_TRUE(menuChoose());

    EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.City == "lviv"; }))
        << "the settings file does not name Lviv";
    // The cached possible outage shows at once, while the download is still running.
    EXPECT_TRUE(eventually([&] { return timelineColour() == colours_.possible; }))
        << "Lviv's cached schedule is not on show";
    EXPECT_TRUE(eventually([&] { return feedRequests(lvivRegion, "4.2") == lvivBefore + 1; }, 3s))
        << "no download of Lviv's schedule began";
    EXPECT_EQ(timelineColour(), colours_.possible) << "the cache went before the download ended";
    saveAs(steady(), "lviv-cached-while-downloading-ru");
  }

  // By mouse: "More cities", then Sumy, the second of its thirteen.
  clickPanel(150, 52);
  const auto menu = openMenu();
  ASSERT_TRUE(menu);
  pointAt(menuItemPoint(*menu, 3, 5));
  ASSERT_TRUE(eventually([] { return openMenus().size() == 2; })) << "no submenu opened";
  const HWND more = openMenus().back();
  saveScreen("places-menu-mouse-ru");
  clickAt(menuItemPoint(more, 1, 13), button::left);
  EXPECT_TRUE(menuClosed());
  EXPECT_TRUE(storedBecomes([](const prefs& p) {
    return p.City == "sumy" && p.Queues.at("sumy") == "1.1" && p.Queues.at("lviv") == "4.2";
  })) << "Sumy is not current with its own group";
  EXPECT_TRUE(IsWindowVisible(window_)) << "choosing a settlement hid the widget";
}

// --- The group picker -------------------------------------------------------------------

TEST_F(Places, GroupPickerByMouseAndByKeys) {
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 0, "kyiv", "3.1")));
  const std::string region(city("kyiv").region);
  kestro::testing::writeFile(settingsFolder() / cacheName(region, "1.2"),
                             encodeSnapshot(allDayPossible(region, "1.2", clockNow() - 3h)));
  // The left edge of group field i, ringed in "good" for the current group.
  const auto groupEdge = [&](int i) {
    return colourAt(18 + 208 * (i % 2), 143 + 45 * (i / 2) + 19);
  };

  sendKeys({VK_F2});
  ASSERT_TRUE(eventually([&] { return groupEdge(4) == colours_.good; }))
      << "F2 does not open the picker on group 3.1";
  saveAs(steady(), "group-picker-dark-ru");

  {
    feedFault slow(feedPath(region, "1.2"), R"("status":500,"delayMs":4000)");
    const long long before = feedRequests(region, "1.2");
    clickPanel(320, 162);  // 1.2
    EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.Queues.at("kyiv") == "1.2"; }));
    EXPECT_TRUE(eventually([&] { return timelineColour() == colours_.possible; }))
        << "the picker did not close onto group 1.2's cached schedule";
    EXPECT_TRUE(eventually([&] { return feedRequests(region, "1.2") == before + 1; }, 3s))
        << "no download of group 1.2 began";
  }

  // By keys from the settings panel's group field: 1.2, down twice, is 3.2.
  ASSERT_NO_FATAL_FAILURE(openSettings());
  clickPanel(320, 127);
  ASSERT_TRUE(eventually([&] { return groupEdge(1) == colours_.good; }))
      << "the group field does not open the picker on group 1.2";
  sendKeys({VK_DOWN});
  sendKeys({VK_DOWN});
  ASSERT_TRUE(eventually([&] { return groupEdge(5) == colours_.accent; }));
  sendKeys({VK_RETURN});
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.Queues.at("kyiv") == "3.2"; }));
  EXPECT_TRUE(eventually([&] { return settingsOnShow(); }))
      << "choosing a group does not lead back to the settings panel";
}

// --- Twelve saved places, and a removal --------------------------------------------------

TEST_F(Places, TwelveSavedPlacesAndARemovalAfterConfirmation) {
  placeSetup setup = place("dark", 0, "kyiv", "3.1");
  for (const char* key : {"ladan", "lviv", "odesa", "sumy", "lutsk", "uman", "bucha", "kovel",
                          "varva", "irpin", "rivne"}) {
    setup.places.push_back({key, "2.2"});
  }
  ASSERT_NO_FATAL_FAILURE(start(setup));
  ASSERT_NO_FATAL_FAILURE(openSettings());

  // Field 0 by keyboard; its menu opens under it. Saved places, then "Save
  // current city and group".
  sendKeys({VK_TAB});
  ASSERT_TRUE(eventually([&] { return fieldEdge(0) == colours_.accent; }));
  sendKeys({VK_RETURN});
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "the places field opens no menu";
  const POINT corner = onScreen(28, 150);
  const RECT at = rectOf(*menu);
  EXPECT_LE(std::abs(at.left - corner.x), 3) << "the menu is not under the focused field";
  EXPECT_LE(std::abs(at.top - corner.y), 3) << "the menu is not under the focused field";
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_RIGHT}));
  EXPECT_TRUE(menuChoose());
  ASSERT_TRUE(storedBecomes([](const prefs& p) { return p.Locations.size() == 12; }));
  EXPECT_EQ(stored().Locations.back(), (locationPreset{"kyiv", "3.1"}));

  // Twelve saved: saving is greyed out. Then "Remove preset…", the last
  // item, and the second place in it.
  sendKeys({VK_RETURN});
  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_RIGHT}));
  saveScreen("places-twelve-saved-ru");
  const auto removeSecond = [&] {
    ASSERT_TRUE(menuKeys({VK_UP, VK_RIGHT, VK_DOWN}));
    ASSERT_TRUE(menuChoose());
  };
  ASSERT_NO_FATAL_FAILURE(removeSecond());
  HWND box = messageBox();
  ASSERT_NE(box, nullptr) << "no confirmation before removing";
  saveScreen("places-remove-confirmation-ru", {box});
  ASSERT_NO_FATAL_FAILURE(answer(box, IDNO));
  EXPECT_EQ(stored().Locations.size(), 12u) << "declining removed the place";

  ASSERT_NO_FATAL_FAILURE(showAgain());
  sendKeys({VK_RETURN});
  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_RIGHT}));
  ASSERT_NO_FATAL_FAILURE(removeSecond());
  box = messageBox();
  ASSERT_NE(box, nullptr);
  ASSERT_NO_FATAL_FAILURE(answer(box, IDYES));
  ASSERT_TRUE(storedBecomes([](const prefs& p) { return p.Locations.size() == 11; }));
  const std::vector<locationPreset> left = stored().Locations;
  EXPECT_EQ(left[0], (locationPreset{"ladan", "2.2"}));
  EXPECT_EQ(left[1], (locationPreset{"odesa", "2.2"})) << "Lviv, the second, should have gone";
  EXPECT_EQ(left.back(), (locationPreset{"kyiv", "3.1"}));
}

// --- Every field and theme card by keyboard; theme and language ---------------------------

using Settings = settingsTest;

TEST_F(Settings, EveryFieldAndThemeCardByKeyboardThenLightAndEnglish) {
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 0, "kyiv", "3.1")));
  ASSERT_NO_FATAL_FAILURE(openSettings());
  saveAs(steady(), "settings-dark-ru");

  for (int i = 0; i < 8; ++i) {
    sendKeys({VK_TAB});
    EXPECT_TRUE(eventually([&] { return fieldEdge(i) == colours_.accent; }))
        << "Tab does not focus field " << i;
    if (i > 0) {
      EXPECT_NE(fieldEdge(i - 1), colours_.accent) << "field " << i - 1 << " kept its ring";
    }
  }
  // From the last field: Up, then Left, is the theme field.
  sendKeys({VK_UP});
  ASSERT_TRUE(eventually([&] { return fieldEdge(5) == colours_.accent; }));
  sendKeys({VK_LEFT});
  ASSERT_TRUE(eventually([&] { return fieldEdge(4) == colours_.accent; }));
  sendKeys({VK_RETURN});
  // The picker opens on the theme in force, ringed in the "good" colour.
  ASSERT_TRUE(eventually([&] { return cardEdge(0) == colours_.good; }))
      << "the theme picker did not open on the dark card";
  saveAs(steady(), "themes-dark-ru");
  for (int i = 1; i <= 12; ++i) {
    sendKeys({VK_TAB});
    const int card = i % 12;
    EXPECT_TRUE(eventually([&] {
      return cardEdge(card) == (card == 0 ? colours_.good : colours_.accent);
    })) << "Tab does not focus card "
        << card;
  }

  // "light", to the right of "dark", chosen with Enter: applied and saved at once.
  sendKeys({VK_RIGHT});
  sendKeys({VK_RETURN});
  const colours light = coloursOf("light");
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.Theme == "light"; }));
  EXPECT_TRUE(eventually([&] { return cardEdge(1) == light.good; }))
      << "the picker does not show the light theme chosen";
  EXPECT_EQ(colourAt(220, 80), light.background) << "the picker is not drawn in the new theme";
  saveAs(steady(), "themes-light-ru");

  // Back to the settings, on to the language field and its menu: English.
  colours_ = light;
  sendKeys({VK_ESCAPE});
  ASSERT_TRUE(eventually([&] { return fieldEdge(4) == colours_.accent; }));
  sendKeys({VK_RIGHT});
  ASSERT_TRUE(eventually([&] { return fieldEdge(5) == colours_.accent; }));
  sendKeys({VK_RETURN});
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "the language field opens no menu";
  const POINT corner = onScreen(28 + 197, 150 + 85 * 2);
  EXPECT_LE(std::abs(rectOf(*menu).left - corner.x), 3) << "the menu is not under the field";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(menuKey(VK_DOWN));
  saveScreen("language-menu-light-ru");
  EXPECT_TRUE(menuChoose());
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.Lang == 2 && p.Theme == "light"; }));
  saveAs(steady(), "settings-light-en");

  sendKeys({VK_LEFT});
  ASSERT_TRUE(eventually([&] { return fieldEdge(4) == colours_.accent; }));
  sendKeys({VK_RETURN});
  ASSERT_TRUE(eventually([&] { return cardEdge(1) == colours_.good; }));
  saveAs(steady(), "themes-light-en");
  sendKeys({VK_ESCAPE});
  sendKeys({VK_ESCAPE});
  EXPECT_TRUE(eventually([&] { return !settingsOnShow(); }))
      << "Esc does not lead back to the main panel";
}

// The panel's later cards: reached by Tab, which scrolls them in, and by the
// wheel; their fields act as the tray menu's items do.
TEST_F(Settings, LaterCardsByKeyboardAndWheel) {
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 0, "kyiv", "3.1")));
  ASSERT_NO_FATAL_FAILURE(openSettings());
  for (int i = 0; i < 9; ++i) sendKeys({VK_TAB});
  // The change notices' field, the ninth, now lies where the seventh did.
  ASSERT_TRUE(eventually([&] { return fieldEdge(6) == colours_.accent; }))
      << "Tab did not scroll the ninth field in";
  saveAs(steady(), "settings-scrolled-dark-ru");
  sendKeys({VK_RETURN});
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return !p.ChangeNotices; }))
      << "the field did not turn the change notices off";

  const auto wheel = [&](int notches) {
    pointAt(onScreen(220, 250));
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = static_cast<DWORD>(-notches * WHEEL_DELTA);
    SendInput(1, &in, sizeof in);
  };
  wheel(-1);
  EXPECT_TRUE(eventually([&] { return settingsOnShow(); })) << "the wheel did not scroll back up";
  wheel(2);
  // At the end the update field, which has a fill of its own, is second.
  ASSERT_TRUE(eventually([&] { return colourAt(230, 385 - 2 * 85) == colours_.selectedFill; }))
      << "the wheel did not scroll to the last cards";
  clickPanel(100, 385);  // recording the power log
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return !p.PowerLog && !p.ChangeNotices; }))
      << "the field did not turn the power log's recording off";
}

// --- Reminder times typed in their dialog ------------------------------------------------

struct dialogLanguage {
  const char* name;
  int lang;
  const wchar_t* title;
};

class ReminderDialog : public settingsTest, public ::testing::WithParamInterface<dialogLanguage> {
 protected:
  // A dialog window of the program with the reminders' title, other than `besides`.
  static HWND dialogTitled(const wchar_t* title, HWND besides = nullptr) {
    HWND found = nullptr;
    eventually([&] {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", title); w;
           w = FindWindowExW(nullptr, w, L"#32770", title)) {
        if (w != besides && IsWindowVisible(w)) found = w;
      }
      return found != nullptr;
    });
    return found;
  }
  static std::wstring fieldText(HWND dialog) {
    wchar_t text[200] = L"";
    SendMessageW(GetDlgItem(dialog, 100), WM_GETTEXT, std::size(text),
                 reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Replaces the field's text the way a user does: a click into it, select
  // all, type, Enter.
  static void typeAndSave(HWND dialog, const std::string& text) {
    clickAt(centre(rectOf(GetDlgItem(dialog, 100))), button::left);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == dialog; }))
        << "the dialog is not in front";
    sendKeys({VK_END});
    sendKeys({VK_SHIFT, VK_HOME});
    typeText(wide(text));
    sendKeys({VK_RETURN});
  }
};

TEST_P(ReminderDialog, TypedTimesAreCheckedAndSaved) {
  const dialogLanguage& l = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(place("dark", l.lang, "kyiv", "3.1")));
  ASSERT_NO_FATAL_FAILURE(openSettings());
  clickPanel(300, 212);  // the reminders field
  ASSERT_TRUE(openMenu()) << "the reminders field opens no menu";
  // From the bottom: the notices of emergencies and of schedule changes,
  // the reminder before power returns, "Turn all off", then "Set custom times…".
  ASSERT_TRUE(menuKeys({VK_UP, VK_UP, VK_UP, VK_UP, VK_UP}));
  saveScreen(std::string("reminders-menu-") + l.name);
  ASSERT_TRUE(menuChoose());
  const HWND dialog = dialogTitled(l.title);
  ASSERT_NE(dialog, nullptr) << "no reminders dialog";
  EXPECT_EQ(fieldText(dialog), L"15");
  saveScreen(std::string("reminders-dialog-") + l.name, {dialog});

  // Out of range: the message, and the dialog stays with what was typed.
  ASSERT_NO_FATAL_FAILURE(typeAndSave(dialog, "10 200"));
  const HWND refusal = dialogTitled(l.title, dialog);
  ASSERT_NE(refusal, nullptr) << "no message for 200 minutes";
  saveScreen(std::string("reminders-refused-") + l.name, {dialog, refusal});
  ASSERT_NO_FATAL_FAILURE(answer(refusal, IDOK));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed on invalid input";
  EXPECT_EQ(fieldText(dialog), L"10 200");
  EXPECT_EQ(stored().AlertLeads, std::vector<int>{15});

  ASSERT_NO_FATAL_FAILURE(typeAndSave(dialog, "60, 5 15"));
  EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); })) << "saving did not close the dialog";
  EXPECT_TRUE(storedBecomes([](const prefs& p) {
    return p.AlertLeads == std::vector<int>{5, 15, 60} && p.AlertMinutes == 60;
  })) << "the typed times are not in the settings file";

  // The reminder before power returns (third from the bottom): off, 5, 10,
  // then 15 minutes.
  showAgain();
  clickPanel(300, 212);
  ASSERT_TRUE(openMenu()) << "the reminders field opens no menu";
  ASSERT_TRUE(menuKeys({VK_UP, VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN}));
  saveScreen(std::string("reminders-return-menu-") + l.name);
  ASSERT_TRUE(menuChoose());
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return p.ReturnAlertMinutes == 15; }))
      << "the return reminder's lead is not in the settings file";

  // The notice of schedule changes (second from the bottom), on by default,
  // turned off.
  showAgain();
  clickPanel(300, 212);
  ASSERT_TRUE(openMenu()) << "the reminders field opens no menu";
  ASSERT_TRUE(menuKeys({VK_UP, VK_UP}));
  ASSERT_TRUE(menuChoose());
  EXPECT_TRUE(storedBecomes([](const prefs& p) { return !p.ChangeNotices; }))
      << "the change notices are still on in the settings file";
}

INSTANTIATE_TEST_SUITE_P(, ReminderDialog,
                         ::testing::Values(dialogLanguage{"ru", 0, L"Напоминания об отключениях"},
                                           dialogLanguage{"en", 2, L"Outage reminders"}),
                         [](const auto& each) { return std::string(each.param.name); });

// --- Start at sign-in from the panel -------------------------------------------------------

TEST_F(Settings, StartAtSignInFromThePanel) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"KestroTray");
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 2, "kyiv", "3.1")));
  ASSERT_NO_FATAL_FAILURE(openSettings());
  saveAs(steady(), "settings-dark-en");

  clickPanel(100, 380);  // the startup field: its menu opens under it
  ASSERT_TRUE(openMenu()) << "the startup field opens no menu";
  ASSERT_TRUE(menuKey(VK_DOWN));
  saveScreen("startup-menu-dark-en");
  ASSERT_TRUE(menuChoose());
  const HWND box = messageBox();
  ASSERT_NE(box, nullptr) << "registering says nothing";
  saveScreen("startup-registered-box-en", {box});
  ASSERT_NO_FATAL_FAILURE(answer(box, IDOK));

  const std::string program = windowsPath(KESTRO_TRAY_EXE).string();
  const auto command = signInEntry();
  ASSERT_TRUE(command) << "reg.exe lists no entry";
  EXPECT_EQ(lowered(*command), lowered("\"" + program + "\" --startup"));

  ASSERT_NO_FATAL_FAILURE(showAgain());
  saveAs(steady(), "settings-startup-registered-en");
  clickPanel(100, 380);
  ASSERT_TRUE(openMenu());
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(menuKey(VK_DOWN));
  EXPECT_TRUE(menuChoose());
  EXPECT_TRUE(eventually([] { return !signInEntry(); })) << "the entry stays";
  EXPECT_EQ(FindWindowW(L"#32770", L"Кестро Tray"), nullptr) << "turning off shows a box";
}

}  // namespace
