// The PC as a power sensor, seen from outside: the real KestroTray.exe under
// Wine, its power source and boot time answered through the test build's
// seam (a file the test rewrites), its power log and heartbeat prepared as
// earlier runs would have left them. The scenarios look at the battery line,
// the tray's tooltip and warning balloon, the strip of today's actual
// outages, the week view and the CSV it saves, and save screenshots.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "power_log.hpp"
#include "text.hpp"
#include "wide_windows.hpp"
#include "widget_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

std::wstring classOf(HWND window) {
  wchar_t name[128] = L"";
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

std::string textOf(HWND window) {
  wchar_t text[512] = L"";
  // A tooltip control answers WM_GETTEXT with the text it shows.
  SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 1000, nullptr);
  return narrow(text);
}

// Tooltip windows on show: balloons, or the tray's plain tooltips.
std::vector<HWND> tooltips(bool balloon) {
  struct search {
    bool balloon;
    std::vector<HWND> found;
  } s{balloon, {}};
  EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        auto& state = *reinterpret_cast<search*>(into);
        if (IsWindowVisible(window) && classOf(window) == L"tooltips_class32" &&
            ((GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) == state.balloon) {
          state.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The program's icon is the only one, in the tray's rightmost cell.
RECT iconRect() {
  return trayCell(0);
}

// Hovers over the icon until the tray's tooltip passes `good`; the last text seen.
template <class Predicate>
std::string hoverUntil(Predicate good, std::chrono::milliseconds limit = 15s) {
  std::string last;
  eventually(
      [&] {
        pointAtTrayIcon();
        eventually([&] { return !tooltips(false).empty(); }, 3s);
        if (const auto shown = tooltips(false); !shown.empty()) last = textOf(shown.front());
        return good(last);
      },
      limit);
  parkPointer();
  return last;
}

std::string utcText(instant t) {
  return formatRfc3339(t, 0s, true, false);
}

struct language {
  const char* name;
  int lang;
};

class powerTest : public widgetTest {
 protected:
  static void SetUpTestSuite() { prepareScenarios("power", KESTRO_SCREENSHOT_DIR); }

  std::filesystem::path seamFile() const { return appData_.path() / "power-seam.txt"; }
  void seam(const std::string& text) const { kestro::testing::writeFile(seamFile(), text); }
  void prepare(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(settingsFolder());
    kestro::testing::writeFile(settingsFolder() / name, bytes);
  }
  std::filesystem::path logFile() const { return settingsFolder() / std::string(kPowerLogFile); }
  powerLog log() const {
    if (!std::filesystem::exists(logFile())) return {};
    return decodePowerLog(kestro::testing::readFile(logFile())).value_or(powerLog{});
  }
  bool logged(std::string_view event) const {
    return eventually([&] {
      const powerLog now = log();
      return std::ranges::any_of(now.Events, [&](const powerEvent& e) { return e.Event == event; });
    });
  }

  // The window of a dialog the program opened, once one is on show.
  std::optional<HWND> programDialog() const {
    HWND found = nullptr;
    eventually([&] {
      found = nullptr;
      for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (IsWindowVisible(w) && classOf(w) == L"#32770" && GetWindow(w, GW_OWNER) == window_) {
          found = w;
        }
      }
      return found != nullptr;
    });
    return found ? std::optional<HWND>(found) : std::nullopt;
  }

  scopedEnv seamEnv_{"KESTRO_POWER_SEAM", (appData_.path() / "power-seam.txt").string()};
};

// --- On battery, then mains back ----------------------------------------------

class PowerBattery : public powerTest, public ::testing::WithParamInterface<language> {};

TEST_P(PowerBattery, LineTooltipAndWarningAfterAStopThenMainsBackAndTheStrip) {
  const int lang = GetParam().lang;
  const instant now = std::chrono::floor<std::chrono::seconds>(clockNow());
  // The last run began three hours ago and its last heartbeat came two hours
  // ago; then the PC lost its power and booted again on battery.
  prepare(std::string(kPowerLogFile),
          encodePowerLog({{{now - 3h, "start", "mains", now - 4h}}, {}}));
  prepare(std::string(kPowerAliveFile), encodeAlive(now - 2h));
  seam("battery 64 2700\nboot " + utcText(now - 90min) + "\n");
  // An outage going on until two hours from now: 45 minutes of charge fall short.
  placeSetup setup = place("dark", lang, "kyiv", "3.1");
  const instant due = now + 2h;
  setup.cache = snapshot{"kyiv", "3.1", now, {{now - 30min, due, false}}};
  ASSERT_NO_FATAL_FAILURE(start(setup));

  const std::string until = kyivClockText(due);
  const std::string title(
      tr({"От батареи · 64 %", "Від батареї · 64 %", "On battery · 64%"}, lang));
  const std::string detail =
      std::string(tr({"Заряда на 45 мин · не хватит до ", "Заряду на 45 хв · не вистачить до ",
                      "Battery for 45 min · not enough until "},
                     lang)) +
      until;
  const image battery = settledOn({{26, 240, colours_.outage, "the battery's charge"},
                                   {21, 240, colours_.outage, "the battery's outline"}});
  expectSamples(battery, {{26, 240, colours_.outage, "the battery's charge"}});
  save(battery, "battery");

  // The warning, once per scheduled end, with the place and the detail.
  std::vector<HWND> shown;
  ASSERT_TRUE(eventually([&] { return !(shown = tooltips(true)).empty(); }, 20s))
      << "no warning that the battery falls short";
  if (auto shot = captureScreen(around({rectOf(shown.front()), iconRect()}, 4))) {
    EXPECT_TRUE(writePng(
        screenshotDir() / ("battery-balloon-" + std::string(GetParam().name) + ".png"), *shot));
  }
  const std::string place(tr({"Киев (город)", "Київ (місто)", "Kyiv (city)"}, lang));
  EXPECT_EQ(textOf(shown.front()), place + " · 3.1\n" + detail);
  const std::string key =
      "kyiv/3.1/" +
      std::to_string(std::chrono::floor<std::chrono::minutes>(due).time_since_epoch() / 1s) +
      "/battery";
  const auto record = settingsFolder() / std::string(kNoticesFile);
  EXPECT_TRUE(eventually([&] {
    const auto sent = decodeNotices(kestro::testing::readFile(record));
    return sent && sent->contains(key);
  })) << key
      << " not in " << record;

  // The tooltip ends with the same two lines.
  const std::string tip = hoverUntil(
      [&](const std::string& text) { return text.ends_with("\n" + title + "\n" + detail); });
  EXPECT_TRUE(tip.ends_with("\n" + title + "\n" + detail)) << tip;

  // The start after the stop: the heartbeat's time, then this run on battery.
  {
    const powerLog started = log();
    ASSERT_GE(started.Events.size(), 3u);
    EXPECT_EQ(started.Events[1], (powerEvent{now - 2h, "alive", "", kNoTime}));
    EXPECT_EQ(started.Events[2].Event, "start");
    EXPECT_EQ(started.Events[2].Source, "battery");
    EXPECT_EQ(started.Events[2].Boot, now - 90min);
  }

  // Mains back: the line goes, the log has the moment, and the strip under
  // today's timeline shows the outage from the lost heartbeat until now.
  seam("mains\nboot " + utcText(now - 90min) + "\n");
  ASSERT_TRUE(logged("mains")) << "the return of mains power is not in the log";
  const auto outages = powerOutages(log().Events, clockNow());
  ASSERT_EQ(outages.size(), 1u);
  EXPECT_EQ(outages[0].from, now - 2h);
  EXPECT_FALSE(outages[0].fromExact);
  EXPECT_TRUE(outages[0].toExact);
  EXPECT_TRUE(outages[0].battery);

  const instant today = shownDay(clockNow(), 0);
  const int a = timelineX(std::max(outages[0].from, today), today);
  const int b = std::max(timelineX(outages[0].to, today), a + 2);
  std::vector<sample> strip = {{26, 240, colours_.background, "no battery line on mains"}};
  if (b - a >= 4) strip.push_back({18 + (a + b) / 2, 281, colours_.accent, "the outage's strip"});
  const image back = settledOn(strip);
  expectSamples(back, strip);
  save(back, "strip");
}

INSTANTIATE_TEST_SUITE_P(, PowerBattery,
                         ::testing::Values(language{"Russian", 0}, language{"Ukrainian", 1},
                                           language{"English", 2}),
                         [](const auto& each) { return std::string(each.param.name); });

// --- A damaged log ---------------------------------------------------------------

using PowerLogFile = powerTest;

TEST_F(PowerLogFile, ADamagedLogIsKeptAsideAndANewOneBegins) {
  prepare(std::string(kPowerLogFile), R"({"Events":[{"At":)");
  seam("mains\n");
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 2, "kyiv", "3.1")));
  const auto bad = settingsFolder() / std::string(kBadPowerLogFile);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(bad); })) << bad;
  EXPECT_EQ(kestro::testing::readFile(bad), R"({"Events":[{"At":)");
  ASSERT_TRUE(logged("start"));
  EXPECT_EQ(log().Events.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(settingsFolder() / std::string(kPowerAliveFile)));
}

// --- The week view and the CSV ------------------------------------------------------

// A Kyiv wall-clock moment `back` days before today.
instant kyivAt(int back, int h, int mi = 0) {
  const auto date = kyivDate(clockNow()) - std::chrono::days{back};
  return kyivZone().fromLocal(localTime{date + std::chrono::hours{h} + std::chrono::minutes{mi}});
}

using PowerWeek = powerTest;

TEST_F(PowerWeek, TheWeekBesideTheScheduleAndItsCsv) {
  powerLog prepared;
  for (int back = 1; back <= 3; ++back) {
    prepared.Days[dateKey(kyivDate(clockNow()) - std::chrono::days{back})] = {
        "kyiv",
        "3.1",
        {{kyivAt(back, 8), kyivAt(back, 12), false}, {kyivAt(back, 18), kyivAt(back, 20), true}}};
  }
  prepared.Events = {
      // Three days ago: on battery from 09:00 to 11:30.
      {kyivAt(3, 7), "start", "mains", kyivAt(3, 6, 55)},
      {kyivAt(3, 9), "battery", "", kNoTime},
      {kyivAt(3, 11, 30), "mains", "", kNoTime},
      {kyivAt(3, 23), "exit", "", kNoTime},
      // Two days ago the last heartbeat came at 13:00; the PC started again
      // the next day at 16:00, after a new boot.
      {kyivAt(2, 7), "start", "mains", kyivAt(2, 6, 58)},
      {kyivAt(2, 13), "alive", "", kNoTime},
      {kyivAt(1, 16), "start", "mains", kyivAt(1, 15, 58)},
      {kyivAt(1, 19), "battery", "", kNoTime},
      {kyivAt(1, 19, 45), "mains", "", kNoTime},
      {kyivAt(1, 22), "exit", "", kNoTime},
  };
  prepare(std::string(kPowerLogFile), encodePowerLog(prepared));
  seam("mains\n");
  placeSetup setup = place("dark", 2, "kyiv", "3.1");
  setup.cache = snapshot{"kyiv", "3.1", clockNow(), {}};
  ASSERT_NO_FATAL_FAILURE(start(setup));
  ASSERT_TRUE(logged("start"));

  // Tray menu, from its end: Exit, Update and rollback, Power log; its first
  // item shows the week.
  parkPointer();
  clickAt(centre(iconRect()), button::right);
  ASSERT_TRUE(openMenu()) << "a right click on the icon opens no menu";
  ASSERT_TRUE(menuKeys({VK_UP, VK_UP, VK_UP, VK_RIGHT}));
  EXPECT_TRUE(menuChoose());
  ASSERT_TRUE(menuClosed());

  // Row 3 (three days ago): the scheduled outage and the battery stretch at 10:00.
  const auto x = [](instant t) { return 90 + timelineX(t, day(t)) * 332 / 404; };
  const int row3 = 76 + 44 * 3;
  const int row1 = 76 + 44 * 1;
  const std::vector<sample> week = {
      {x(kyivAt(3, 10)), row3 + 5, colours_.outage, "three days ago, scheduled at 10:00"},
      {x(kyivAt(3, 10)), row3 + 15, colours_.accent, "three days ago, on battery at 10:00"},
      {x(kyivAt(3, 19)), row3 + 5, colours_.possible, "three days ago, possible at 19:00"},
      {x(kyivAt(1, 19, 20)), row1 + 15, colours_.accent, "yesterday, on battery at 19:20"},
  };
  const image shot = settledOn(week);
  expectSamples(shot, week);
  save(shot, "week");

  // Tab gives the button the focus, Enter saves; the common dialog takes a path.
  const auto csv = appData_.path() / "outages.csv";
  sendKeys({VK_TAB});
  sendKeys({VK_RETURN});
  const auto dialog = programDialog();
  ASSERT_TRUE(dialog) << "Save as CSV opened no dialog";
  std::this_thread::sleep_for(300ms);  // the dialog's edit takes the focus once shown
  sendKeys({VK_END});
  sendKeys({VK_SHIFT, VK_HOME});
  typeText(csv.wstring());
  sendKeys({VK_RETURN});
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists(csv) && std::filesystem::file_size(csv) > 0;
  })) << csv;
  const std::string expected = outagesCsv(powerOutages(prepared.Events, clockNow()), prepared, 2);
  EXPECT_EQ(kestro::testing::readFile(csv), expected);
  EXPECT_EQ(std::ranges::count(expected, '\n'), 4) << "a header and three outages:\n" << expected;
}

}  // namespace
