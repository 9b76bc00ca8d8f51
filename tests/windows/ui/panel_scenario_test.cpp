// The widget's main panel seen from outside: the real KestroTray.exe under
// Wine, fed by the loopback stand-in (127.0.0.1:47443, kept by the test run),
// in several themes, languages, data states and DPIs. The test reads the
// window's size, place and shape, reads colours back from the screen, drives
// the panel with real key and mouse input, and saves a screenshot of every
// state it checks into one folder of the build tree for a person to look at.
//
// KESTRO_WINE_DPI names the DPI the Wine prefix was set up with; the program
// must then see that DPI.

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "display.hpp"
#include "kyiv_zone.hpp"
#include "scenario_support.hpp"
#include "schedule.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "widget_fixture.hpp"
#include "win_handles.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using namespace kestro::testing;

constexpr std::string_view kEmptyCalendar =
    R"("body":"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kestro//Empty//UK\r\nEND:VCALENDAR\r\n")";

constexpr RECT kRefreshButton{388, 67, 422, 100};
constexpr int kTrackLeft = 18, kTrackWidth = 404, kTrackMiddle = 270;

// Where a moment lies on the timeline of the day that begins at `shownDay`,
// 0..404 design units from the track's left end; a moment on a later day
// (the midnight that ends the day) is the right end.
int trackX(instant t, instant shownDay) {
  if (day(t) != shownDay) return kTrackWidth;
  const auto local = kyivZone().toLocal(t);
  const auto sinceMidnight = local - std::chrono::floor<std::chrono::days>(local);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(sinceMidnight).count();
  return static_cast<int>(kTrackWidth * minutes / 1440);
}

// Points of the timeline of the day beginning at `shownDay` and the colour
// each must have: one inside each bar wide enough to aim at, away from bar
// ends and the current-time marker, and one of the bare track. Later bars
// are drawn over earlier ones.
std::vector<sample> timelineSamples(const std::vector<slot>& slots, instant shownDay,
                                    std::optional<instant> marker, const colours& c) {
  struct bar {
    int from, to;
    bool possible;
  };
  std::vector<bar> bars;
  for (const slot& each : slotsFor(shownDay, slots)) {
    const int from = trackX(each.Start, shownDay), to = trackX(each.End, shownDay);
    if (to > from) bars.push_back({kTrackLeft + from, kTrackLeft + to, each.Possible});
  }
  const int markerX = marker ? kTrackLeft + trackX(*marker, shownDay) : -100;
  constexpr int kClear = 4;  // design units kept from every edge
  // What is drawn last at x, or nullopt near an edge; -1 is the bare track.
  const auto topBar = [&](int x) -> std::optional<int> {
    if (x < kTrackLeft + 2 * kClear || x >= kTrackLeft + kTrackWidth - 2 * kClear) return {};
    if (std::abs(x - markerX) < kClear) return {};
    int top = -1;
    for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
      if (std::abs(x - bars[i].from) < kClear || std::abs(x - bars[i].to) < kClear) return {};
      if (x >= bars[i].from && x < bars[i].to) top = i;
    }
    return top;
  };
  std::vector<sample> out;
  for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
    const int centre = (bars[i].from + bars[i].to) / 2;
    for (int offset = 0; offset < (bars[i].to - bars[i].from) / 2; ++offset) {
      const int x = offset % 2 ? centre - (offset + 1) / 2 : centre + offset / 2;
      if (topBar(x) == i) {
        out.push_back({x, kTrackMiddle, bars[i].possible ? c.possible : c.outage,
                       bars[i].possible ? "possible outage bar" : "outage bar"});
        break;
      }
    }
  }
  for (int x = kTrackLeft; x < kTrackLeft + kTrackWidth; ++x) {
    if (topBar(x) == -1) {
      out.push_back({x, kTrackMiddle, c.selectedFill, "bare timeline track"});
      break;
    }
  }
  return out;
}

// Today's slots of a made-up schedule, the last running past midnight.
std::vector<slot> madeUpSlots(instant now) {
  const instant today = day(now);
  const auto at = [&](int dayOffset, int hour, int minute = 0) {
    const auto local = kyivZone().toLocal(today + std::chrono::hours(12 + 24 * dayOffset));
    return kyivZone().fromLocal(std::chrono::floor<std::chrono::days>(local) +
                                std::chrono::hours(hour) + std::chrono::minutes(minute));
  };
  return {
      {at(0, 2), at(0, 5, 30), false},
      {at(0, 9), at(0, 13), false},
      {at(0, 16), at(0, 18), true},
      {at(0, 20, 30), at(1, 1), false},
  };
}

class panelTest : public widgetTest {
 protected:
  static void SetUpTestSuite() { prepareScenarios("panel", KESTRO_SCREENSHOT_DIR); }

  // The panel body between the headline card and the timeline.
  std::vector<sample> bodySamples() const {
    return {{220, 245, colours_.background, "panel body"},
            {9, 300, colours_.background, "panel body at the left edge"}};
  }
  // The fill of the selected tab and of the other of the first two.
  std::vector<sample> tabSamples(int selected) const {
    return {{66, 69, selected == 0 ? colours_.selectedFill : colours_.card, "today tab"},
            {170, 69, selected == 1 ? colours_.selectedFill : colours_.card, "tomorrow tab"}};
  }
  // Everything the panel must show on tab 0 or 1 with `slots` as its schedule.
  std::vector<sample> panelSamples(int tab, const std::vector<slot>& slots) const {
    const instant now = clockNow();
    const instant shown = tab == 0 ? day(now) : day(day(now) + 36h);
    std::vector<sample> out = bodySamples();
    for (sample& s : tabSamples(tab)) out.push_back(std::move(s));
    for (sample& s :
         timelineSamples(slots, shown, tab == 0 ? std::optional(now) : std::nullopt, colours_)) {
      out.push_back(std::move(s));
    }
    return out;
  }

  // Clicks the tomorrow tab as a hand does: the pointer comes, the tab lights
  // up, the click lands, the pointer goes. Each step waits for the panel to
  // show the one before: Wine only reports the pointer leaving a window that
  // it was still over when the program asked to be told.
  void clickTomorrowTab() {
    pointAt(onScreen(170, 83));
    EXPECT_TRUE(eventually([&] { return colourAt(170, 69) != colours_.card; }))
        << "the tomorrow tab does not light up under the pointer";
    click();
    EXPECT_TRUE(eventually([&] { return colourAt(66, 69) == colours_.card; }))
        << "the click did not move the selection off the today tab";
    parkPointer();
  }

  // Presses F5 while the stand-in answers the feed with `faultFields`, slowly
  // enough to watch: the refresh button changes while the download runs and
  // comes back when it has ended. The running look is saved as `runningState`.
  void refreshWhileFailing(const std::string& faultFields, std::string_view runningState) {
    const SIZE client = clientSize();
    const auto button = [&](const image& shot) { return designArea(shot, client, kRefreshButton); };
    const auto idle = button(capture().value_or(image{}));
    feedFault failing(feedPath(region(), setup_.group), faultFields);
    sendKeys({VK_F5});
    const image running = settled([&](const image& shot) { return button(shot) != idle; }, 5s);
    EXPECT_TRUE(button(running) != idle) << "the refresh button does not show the download";
    save(running, runningState);
    const image after = settled([&](const image& shot) { return button(shot) == idle; }, 8s);
    EXPECT_TRUE(button(after) == idle) << "the download never ended";
  }
};

// --- Looks: themes, languages and data states -----------------------------------

enum class tomorrowBy { none, rightKey, click };

struct look {
  const char* name;   // test name
  const char* state;  // screenshot name part
  placeSetup setup;
  std::string_view feedFault;  // scenario fields for the group's feed; empty: the normal feed
  bool expectSlots;            // the download brings today's or tomorrow's intervals
  tomorrowBy tomorrow;
};

void PrintTo(const look& l, std::ostream* out) {
  *out << l.name;
}

std::vector<look> looks() {
  return {
      {"DarkRussian", "today", place("dark", 0, "kyiv", "3.1"), {}, true, tomorrowBy::rightKey},
      {"LightEnglish", "today", place("light", 2, "lviv", "4.2"), {}, true, tomorrowBy::click},
      {"OceanRussian", "today", place("ocean", 0, "odesa", "1.1"), {}, true, tomorrowBy::none},
      {"NoGroupEnglish", "nogroup", place("dark", 2, "kyiv", ""), {}, false, tomorrowBy::none},
      {"EmptyFeedSand", "emptyfeed", place("sand", 0, "dnipro", "6.2"), kEmptyCalendar, false,
       tomorrowBy::none},
  };
}

class PanelLooks : public panelTest, public ::testing::WithParamInterface<look> {};

TEST_P(PanelLooks, ShowsTheScheduleInItsThemeAndLanguage) {
  const look& c = GetParam();
  std::optional<feedFault> fault;
  if (!c.feedFault.empty()) {
    fault.emplace(feedPath(city(c.setup.city).region, c.setup.group), std::string(c.feedFault));
  }
  ASSERT_NO_FATAL_FAILURE(start(c.setup));
  expectPlacedAndShaped();

  std::vector<slot> slots;
  if (!c.setup.group.empty()) {
    // The download at start lands in the cache file before the window takes it.
    ASSERT_TRUE(eventually([&] { return !isZero(cached().Saved); }))
        << "no download reached " << cacheFile();
    slots = cached().Slots;
    EXPECT_EQ(!slots.empty(), c.expectSlots);
  } else {
    EXPECT_FALSE(std::filesystem::exists(cacheFile())) << "no group, no download";
  }

  const std::vector<sample> today = panelSamples(0, slots);
  const image first = settledOn(today);
  save(first, c.state);
  expectSamples(first, today);

  if (c.tomorrow == tomorrowBy::none) return;
  if (c.tomorrow == tomorrowBy::rightKey) {
    sendKeys({VK_RIGHT});
  } else {
    clickTomorrowTab();
  }
  const std::vector<sample> tomorrow = panelSamples(1, slots);
  const image second = settledOn(tomorrow);
  save(second, "tomorrow");
  expectSamples(second, tomorrow);
}

INSTANTIATE_TEST_SUITE_P(, PanelLooks, ::testing::ValuesIn(looks()),
                         [](const auto& each) { return std::string(each.param.name); });

// --- Data that is old, missing or failing ------------------------------------------

using PanelData = panelTest;

TEST_F(PanelData, StaleCacheStaysUntilAManualRefreshSucceeds) {
  const instant now = clockNow();
  placeSetup setup = place("dark", 0, "ladan", "3.1", 0);  // manual refresh only
  setup.cache = snapshot{std::string(city("ladan").region), "3.1", now - 3h, madeUpSlots(now)};
  ASSERT_NO_FATAL_FAILURE(start(setup));
  const std::string before = kestro::testing::readFile(cacheFile());

  const std::vector<sample> stale = panelSamples(0, setup.cache->Slots);
  const image shot = settledOn(stale);
  save(shot, "stale");
  expectSamples(shot, stale);

  refreshWhileFailing(R"("status":500,"delayMs":1500)", "stale-refreshing");
  expectSamples(settledOn(stale), stale);  // the cached intervals stay on show
  EXPECT_EQ(kestro::testing::readFile(cacheFile()), before) << "a failure rewrote the cache";

  sendKeys({VK_F5});
  ASSERT_TRUE(eventually([&] { return cached().Saved > setup.cache->Saved; }))
      << "the manual refresh did not store the new schedule";
  const std::vector<sample> fresh = panelSamples(0, cached().Slots);
  const image refreshed = settledOn(fresh);
  save(refreshed, "refreshed");
  expectSamples(refreshed, fresh);
  EXPECT_TRUE(refreshed != shot) << "the panel still shows the stale schedule";
}

TEST_F(PanelData, NoScheduleWhileTheFeedFails) {
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 2, "chernihiv", "2.2", 0)));  // manual refresh only
  const std::vector<sample> nothing = panelSamples(0, {});
  const image shot = settledOn(nothing);
  save(shot, "noschedule");
  expectSamples(shot, nothing);

  refreshWhileFailing(R"("status":503,"delayMs":1500)", "loading");
  expectSamples(settledOn(nothing), nothing);
  EXPECT_FALSE(std::filesystem::exists(cacheFile()));
}

// --- Ways to hide the widget -------------------------------------------------------

using PanelHiding = panelTest;

TEST_F(PanelHiding, EscLosingActivationAndAltF4HideButNeverEndTheProgram) {
  ASSERT_NO_FATAL_FAILURE(start(place("dark", 0, "kyiv", "3.1")));

  struct way {
    const char* name;
    std::function<void()> act;
  };
  const way ways[] = {
      {"Esc", [] { sendKeys({VK_ESCAPE}); }},
      {"a click on the desktop", [] { clickDesktop(); }},
      {"Alt+F4",
       [] {
         sendKeys({VK_MENU, VK_F4});
       }},
  };
  // What a second start of the program asks for; the widget comes to the
  // front and stays there.
  const auto showAgain = [&] {
    PostMessageW(window_, kMsgShow, 0, 0);
    int steady = 0;
    return eventually([&] {
             const bool front = IsWindowVisible(window_) && GetForegroundWindow() == window_;
             steady = front ? steady + 1 : 0;
             return steady >= 3;
           }) &&
           drawn(window_);
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(showAgain()) << "the widget did not come back";
    w.act();
    EXPECT_TRUE(eventually([&] { return !IsWindowVisible(window_); })) << "still shown";
    EXPECT_EQ(WaitForSingleObject(process_, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program ended";
    EXPECT_EQ(FindWindowW(kWindowClass, nullptr), window_) << "the widget window is gone";
  }
  EXPECT_TRUE(showAgain()) << "the widget did not come back after the last hiding";
}

}  // namespace
