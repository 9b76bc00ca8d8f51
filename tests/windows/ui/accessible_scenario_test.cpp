// The widget as a screen reader and a keyboard user meet it: the real
// KestroTray.exe under Wine, read from this separate process through Active
// Accessibility (AccessibleObjectFromWindow, WinEvents) and driven with real
// keys; and high-contrast mode through the test build's seam, since Wine
// cannot switch it. It saves screenshots of the focus ring's walk, the tab
// switched by the reader and the panel in system colours.

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "accessible.hpp"
#include "headline.hpp"
#include "main_panel.hpp"
#include "panel_description.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "wide_windows.hpp"
#include "widget_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

// The main panel's today tab as the widget describes it.
std::vector<panelElement> todayPanel() {
  const prefs settings;
  const scheduleState schedule;
  const incidentState incidents;
  return describePanel({.panel = {panelKind::main, 0},
                        .now = clockNow(),
                        .settings = settings,
                        .group = "3.1",
                        .schedule = schedule,
                        .incidents = incidents});
}

// The today tab's controls in Tab order, and where control `id` lies.
std::vector<int> scheduleFocusOrder() {
  return focusOrder(todayPanel());
}
field controlField(int id) {
  const std::vector<panelElement> list = todayPanel();
  const int at = elementWithId(list, id);
  return at < 0 ? field{} : list[static_cast<std::size_t>(at)].rect;
}

VARIANT child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring taken(BSTR text) {
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

struct node {
  LONG id = 0;
  std::string name;
  LONG role = 0;
  LONG state = 0;
};

node read(IAccessible* acc, LONG id) {
  node n;
  n.id = id;
  BSTR name = nullptr;
  if (SUCCEEDED(acc->get_accName(child(id), &name))) n.name = narrow(taken(name));
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accRole(child(id), &v)) && v.vt == VT_I4) n.role = v.lVal;
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accState(child(id), &v)) && v.vt == VT_I4) n.state = v.lVal;
  return n;
}

std::vector<node> children(IAccessible* acc) {
  long count = 0;
  std::vector<node> out;
  if (FAILED(acc->get_accChildCount(&count))) return out;
  for (LONG id = 1; id <= count; ++id) out.push_back(read(acc, id));
  return out;
}

// The WinEvents of the widget's process, as a screen reader receives them.
struct winEvent {
  DWORD event = 0;
  LONG object = 0, child = 0;
};
std::vector<winEvent>& received() {
  static std::vector<winEvent> events;
  return events;
}
void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG childId, DWORD, DWORD) {
  received().push_back({event, object, childId});
}

class eventHook {
 public:
  explicit eventHook(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Out of context; Wine 8 never delivers with WINEVENT_SKIPOWNPROCESS.
    hook_ = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_NAMECHANGE, nullptr, onEvent, process,
                            0, WINEVENT_OUTOFCONTEXT);
    received().clear();
  }
  ~eventHook() {
    if (hook_) UnhookWinEvent(hook_);
  }
  eventHook(const eventHook&) = delete;
  eventHook& operator=(const eventHook&) = delete;
  bool ok() const { return hook_ != nullptr; }

 private:
  HWINEVENTHOOK hook_ = nullptr;
};

bool receivedEvent(DWORD event, LONG childId) {
  for (const winEvent& e : received()) {
    if (e.event == event && e.object == OBJID_CLIENT && e.child == childId) return true;
  }
  return false;
}

// A day of six outages, the second possible: four rows and the line of two more.
snapshot sixOutages(std::string_view region, std::string_view group) {
  const instant today = day(clockNow());
  std::vector<slot> slots;
  for (int i = 0; i < 6; ++i) {
    slots.push_back(
        {today + std::chrono::hours(4 * i), today + std::chrono::hours(4 * i + 1), i == 1});
  }
  return {std::string(region), std::string(group), clockNow(), slots};
}

class accessibleTest : public widgetTest {
 protected:
  static void SetUpTestSuite() {
    prepareScenarios("accessible", KESTRO_SCREENSHOT_DIR);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }

  void startWith(int lang) {
    placeSetup setup = place("dark", lang, "kyiv", "3.1");
    setup.cache = sixOutages(city("kyiv").region, "3.1");
    ASSERT_NO_FATAL_FAILURE(start(setup));
    // The window is on the screen (start waits for that): only now is it asked.
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible), reinterpret_cast<void**>(&acc)),
              S_OK);
    acc_ = acc;
  }
  void TearDown() override {
    if (acc_) acc_->Release();
    acc_ = nullptr;
    widgetTest::TearDown();
  }

  // The child at the centre of a design field, as accHitTest finds it.
  LONG childAt(const field& f) const {
    const POINT p = onScreen(f.x + f.w / 2, f.y + f.h / 2);
    VARIANT hit;
    VariantInit(&hit);
    if (FAILED(acc_->accHitTest(p.x, p.y, &hit)) || hit.vt != VT_I4) return -1;
    return hit.lVal;
  }

  image steady() {
    return settled([](const image&) { return true; }, 5s);
  }
  void saveAs(const image& shot, const std::string& name) const {
    EXPECT_TRUE(writePng(screenshotDir() / (name + ".png"), shot)) << name;
  }

  IAccessible* acc_ = nullptr;
};

using ScreenReader = accessibleTest;

TEST_F(ScreenReader, ReadsThePanelAndSwitchesTheTab) {
  ASSERT_NO_FATAL_FAILURE(startWith(0));
  const eventHook hook(window_);
  ASSERT_TRUE(hook.ok());

  BSTR title = nullptr;
  ASSERT_EQ(acc_->get_accName(child(CHILDID_SELF), &title), S_OK);
  EXPECT_EQ(narrow(taken(title)), "Кестро Tray");

  const std::vector<node> tree = children(acc_);
  const snapshot cache = sixOutages(city("kyiv").region, "3.1");
  const headlineText h = headline("3.1", cache, false, false, 0, clockNow());
  int headlines = 0, selected = 0;
  std::vector<std::string> items;
  for (const node& n : tree) {
    if (n.role == ROLE_SYSTEM_STATICTEXT && n.name.starts_with(h.label + ". " + h.title)) {
      ++headlines;
    }
    if (n.role == ROLE_SYSTEM_PAGETAB && (n.state & STATE_SYSTEM_SELECTED)) {
      ++selected;
      EXPECT_EQ(n.name, tabLabel(0, clockNow(), 0));
    }
    if (n.role == ROLE_SYSTEM_LISTITEM) items.push_back(n.name);
  }
  EXPECT_EQ(headlines, 1) << "the headline \"" << h.label << "\" is not read";
  EXPECT_EQ(selected, 1);
  ASSERT_EQ(items.size(), 5u) << "four intervals and the line of the rest";
  EXPECT_EQ(items[0], "00:00 — 01:00, 1 ч");
  EXPECT_EQ(items[1], "Возможное отключение 04:00 — 05:00, 1 ч");
  EXPECT_EQ(items[3], "12:00 — 13:00, 1 ч");
  EXPECT_EQ(items[4], "Ещё 2 · см. «График»");
  // The symbol-only controls have names, and hit tests find them where they are drawn.
  const LONG settings = childAt(controlField(kFieldSettings));
  ASSERT_GT(settings, 0);
  EXPECT_EQ(read(acc_, settings).name, "Настройки");
  EXPECT_EQ(read(acc_, settings).role, ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(read(acc_, childAt(controlField(kFieldClose))).name, "Закрыть");
  long left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(acc_->accLocation(&left, &top, &width, &height, child(settings)), S_OK);
  const POINT corner = onScreen(controlField(kFieldSettings).x, controlField(kFieldSettings).y);
  EXPECT_LE(std::abs(left - corner.x), 1);
  EXPECT_LE(std::abs(top - corner.y), 1);
  EXPECT_GT(width, 30);

  // The reader's default action on "tomorrow" does what a click does.
  const LONG tomorrow = childAt(controlField(kFieldTomorrow));
  ASSERT_GT(tomorrow, 0);
  BSTR action = nullptr;
  ASSERT_EQ(acc_->get_accDefaultAction(child(tomorrow), &action), S_OK);
  EXPECT_EQ(narrow(taken(action)), "Переключить");
  ASSERT_EQ(acc_->accDoDefaultAction(child(tomorrow)), S_OK);
  EXPECT_TRUE(eventually([&] { return (read(acc_, tomorrow).state & STATE_SYSTEM_SELECTED) != 0; }))
      << "the tomorrow tab did not become selected";
  EXPECT_TRUE(eventually([&] { return receivedEvent(EVENT_OBJECT_SELECTION, tomorrow); }))
      << "no selection event for the tab";
  // Tomorrow has no slots: the list gives way to the two lines that say so.
  EXPECT_TRUE(eventually([&] {
    for (const node& n : children(acc_)) {
      if (n.name == "Нет опубликованных интервалов") return true;
    }
    return false;
  }));
  saveAs(steady(), "tomorrow-by-reader-dark-ru");
}

using Keyboard = accessibleTest;

TEST_F(Keyboard, TabRingsEveryControlAndEnterOpensTheSettings) {
  ASSERT_NO_FATAL_FAILURE(startWith(2));
  const eventHook hook(window_);
  ASSERT_TRUE(hook.ok());
  const auto ringAt = [&](int id) {
    const field f = controlField(id);
    return colourAt(f.x, f.y + f.h / 2) == colours_.accent;
  };
  // Opened without a key, the panel shows no ring.
  const image before = steady();
  saveAs(before, "no-ring-dark-en");
  for (const int id : scheduleFocusOrder()) EXPECT_FALSE(ringAt(id)) << "a ring on " << id;

  const std::vector<int> order = scheduleFocusOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int id = order[i];
    sendKeys({VK_TAB});
    EXPECT_TRUE(eventually([&] { return ringAt(id); })) << "Tab does not ring field " << id;
    if (i > 0) {
      EXPECT_FALSE(ringAt(order[i - 1])) << "field " << order[i - 1] << " kept its ring";
    }
    const LONG expected = childAt(controlField(id));
    EXPECT_TRUE(eventually([&] { return receivedEvent(EVENT_OBJECT_FOCUS, expected); }))
        << "no focus event for field " << id;
    VARIANT focus;
    VariantInit(&focus);
    EXPECT_EQ(acc_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt == VT_I4 ? focus.lVal : -1, expected);
    saveAs(steady(), "ring-" + std::to_string(i + 1) + "-dark-en");
  }
  // Round again to the settlement, and back with Shift+Tab.
  sendKeys({VK_TAB});
  EXPECT_TRUE(eventually([&] { return ringAt(kFieldSettlement); })) << "Tab does not wrap";
  sendKeys({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(eventually([&] { return ringAt(kFieldRegionLink); })) << "Shift+Tab does not wrap";

  // Back to the refresh mode: Enter opens its menu at the control, not at the pointer.
  sendKeys({VK_SHIFT, VK_TAB});
  sendKeys({VK_SHIFT, VK_TAB});
  ASSERT_TRUE(eventually([&] { return ringAt(kFieldRefreshMode); }));
  sendKeys({VK_RETURN});
  const auto menu = openMenu();
  ASSERT_TRUE(menu) << "Enter on the refresh mode opens no menu";
  const POINT corner = onScreen(controlField(kFieldRefreshMode).x, 0);
  EXPECT_LE(std::abs(rectOf(*menu).left - corner.x), 3) << "the menu is not at the control";
  if (auto shot = captureScreen(around({rectOf(window_), rectOf(*menu)}, 4))) {
    saveAs(*shot, "refresh-menu-by-keyboard-dark-en");
  }
  ASSERT_TRUE(menuKey(VK_ESCAPE));
  ASSERT_TRUE(menuClosed());

  // Forward to the settings button; Enter opens the panel.
  for (int i = 0; i < 5; ++i) sendKeys({VK_TAB});
  ASSERT_TRUE(eventually([&] { return ringAt(kFieldSettings); }));
  sendKeys({VK_RETURN});
  EXPECT_TRUE(eventually([&] {
    const std::vector<node> tree = children(acc_);
    return !tree.empty() && tree[0].name == "Back" && tree[0].role == ROLE_SYSTEM_PUSHBUTTON;
  })) << "Enter on the settings button did not open the settings";
  EXPECT_TRUE(eventually([&] { return receivedEvent(EVENT_OBJECT_REORDER, CHILDID_SELF); }))
      << "no reorder event when the panel changed";
  saveAs(steady(), "settings-by-keyboard-dark-en");
}

// The test build's answer to "is high contrast on?", removed again at the end.
class highContrastSeam {
 public:
  highContrastSeam() = default;
  ~highContrastSeam() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KestroTray.Seams"); }
  highContrastSeam(const highContrastSeam&) = delete;
  highContrastSeam& operator=(const highContrastSeam&) = delete;

  // Sets the answer and tells the widget, as Windows does when the mode changes.
  static bool set(HWND widget, bool on) {
    const DWORD value = on ? 1 : 0;
    if (RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\KestroTray.Seams", L"HighContrast",
                        REG_DWORD, &value, sizeof value) != ERROR_SUCCESS) {
      return false;
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(widget, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0, SMTO_ABORTIFHUNG,
                               5000, &result) != 0;
  }
};

std::uint32_t sysColour(int index) {
  const COLORREF c = GetSysColor(index);
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

using HighContrast = accessibleTest;

TEST_F(HighContrast, SystemColoursWhileOnAndTheThemeAgainWhenOff) {
  ASSERT_NO_FATAL_FAILURE(startWith(1));
  const highContrastSeam seam;
  // A point of the panel's background between the headline card and the timeline.
  const auto background = [&] { return colourAt(220, 245); };
  ASSERT_EQ(background(), colours_.background);

  ASSERT_TRUE(highContrastSeam::set(window_, true));
  const std::uint32_t window = sysColour(COLOR_WINDOW);
  EXPECT_TRUE(eventually([&] { return background() == window; }))
      << "the panel is not drawn in the window colour " << hex(window);
  // Definite outages are marked in the window text colour, the possible one
  // with an outline round the window colour.
  EXPECT_EQ(colourAt(32, intervalRow(0).y + 10), sysColour(COLOR_WINDOWTEXT))
      << "the definite outage's mark";
  EXPECT_EQ(colourAt(32, intervalRow(1).y + 10), window) << "the possible outage's mark is filled";
  saveAs(steady(), "high-contrast-uk");

  ASSERT_TRUE(highContrastSeam::set(window_, false));
  EXPECT_TRUE(eventually([&] { return background() == colours_.background; }))
      << "the theme did not come back";
  saveAs(steady(), "high-contrast-off-dark-uk");
}

}  // namespace
