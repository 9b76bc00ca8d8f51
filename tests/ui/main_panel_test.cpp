// The main panel's element list as the mouse and the keyboard meet it: what
// lies where, what a click there opens, and how its buttons show hover and
// focus.

#include "main_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "panel_description.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using testing::utc;

// The notices are stamped with this same instant, so they count as current whatever the real date
// is.
const instant kNow = utc(2026, 3, 1, 10);

// Inputs for one description of the main panel. The element list is built anew on each call, so a
// changed member shows in the next list and leaves earlier ones alone.
struct fixture {
  prefs settings;
  scheduleState schedule;
  incidentState incidents;
  int hover = kFieldNone;
  int focus = kFieldNone;
  bool focusCues = false;
  bool highContrast = false;

  // Replaces the notices instead of adding to them. Each gets its own link, numbered from 1, and
  // the final true is what makes the incidents tab warn of an outage now.
  void notices(int n) {
    incidents.current.Checked = incidents.current.SourceChecked = kNow;
    incidents.current.Notices.clear();
    for (int i = 0; i < n; ++i) {
      incidents.current.Notices.push_back({"Аварія",
                                           "https://t.example/Ukrenergo/" + std::to_string(i + 1),
                                           "Укренерго", kNow, true});
    }
  }
  std::vector<panelElement> list(int tab) const {
    return describePanel({.panel = {panelKind::main, tab},
                          .lang = 2,
                          .now = kNow,
                          .settings = settings,
                          .group = "3.1",
                          .schedule = schedule,
                          .incidents = incidents,
                          .focus = focus,
                          .hover = hover,
                          .focusCues = focusCues,
                          .highContrast = highContrast});
  }
  // Returns a copy, because the list it comes from ends with this call. An unknown id records a
  // failure and gives an empty element, so the test goes on without indexing at -1.
  panelElement element(int tab, int id) const {
    const std::vector<panelElement> all = list(tab);
    const int at = elementWithId(all, id);
    if (at < 0) {
      ADD_FAILURE() << "no element " << id;
      return {};
    }
    return all[static_cast<std::size_t>(at)];
  }
};

// Translates "nothing acts here" into kFieldNone, so the tables can name a single value for a
// miss.
int hit(const std::vector<panelElement>& list, int x, int y) {
  const int id = actingAt(list, x, y);
  return id == kNoId ? kFieldNone : id;
}

// Rows come in pairs on either side of an edge. The left and top edges belong to a control, the
// right and bottom ones do not: x = 421 hits the refresh button and 422 misses it. The same point
// can mean different controls on different tabs, as (18, 437) shows.
TEST(MainPanel, HitAtTheRectangleBorders) {
  const struct {
    int x, y, tab, notices, want;
  } cases[] = {
      {70, 41, 0, 0, kFieldSettlement},
      {70, 40, 0, 0, kFieldNone},
      {250, 21, 0, 0, kFieldGroup},
      {249, 21, 0, 0, kFieldNone},
      {332, 52, 0, 0, kFieldGroup},
      {333, 21, 0, 0, kFieldNone},
      {244, 66, 0, 0, kFieldSettlement},
      {421, 99, 0, 0, kFieldRefresh},
      {422, 99, 0, 0, kFieldNone},
      {421, 100, 0, 0, kFieldNone},
      {18, 437, 0, 0, kFieldRefreshMode},
      {18, 437, 1, 0, kFieldRefreshMode},
      {18, 437, 2, 0, kFieldIncidentsLeft},
      {339, 437, 0, 0, kFieldScheduleLink},
      {340, 437, 0, 0, kFieldNone},
      {247, 437, 1, 0, kFieldRefreshMode},
      {247, 437, 2, 0, kFieldNone},
      {421, 465, 2, 0, kFieldIncidentsRight},
      {421, 466, 2, 0, kFieldNone},
      // Notice cards: 54 units tall, 4 apart, only as many as there are notices.
      {20, 300, 2, 3, 52},
      {20, 354, 2, 3, kFieldNone},
      {20, 180, 2, 0, kFieldNone},
      {18, 180, 2, 1, 50},
      {421, 233, 2, 1, 50},
      {422, 200, 2, 1, kFieldNone},
      {17, 200, 2, 1, kFieldNone},
      {20, 234, 2, 2, kFieldNone},
      {20, 238, 2, 1, kFieldNone},
      {20, 238, 2, 2, 51},
      {20, 200, 0, 3, kFieldNone},
      {20, 179, 2, 3, kFieldNone},
      {-1, -1, 2, 3, kFieldNone},
  };
  for (const auto& c : cases) {
    // A new fixture for each row keeps the notices of one case out of the next.
    fixture f;
    f.notices(c.notices);
    EXPECT_EQ(hit(f.list(c.tab), c.x, c.y), c.want)
        << c.x << ", " << c.y << " tab " << c.tab << " notices " << c.notices;
  }
}

// Complements the table above by taking the rectangles from the list itself, so overlapping
// controls show up as a corner that answers with the wrong id.
TEST(MainPanel, EveryControlIsHitCornerToCorner) {
  fixture f;
  f.notices(4);
  for (const int tab : {0, 1, 2}) {
    const std::vector<panelElement> list = f.list(tab);
    const std::vector<int> order = focusOrder(list);
    // Eight controls are common to the tabs. The schedule tabs add the refresh mode and two links,
    // making 11; the incidents tab adds four cards and two links, making 14.
    EXPECT_EQ(order.size(), tab == 2 ? 14u : 11u) << tab;
    for (const int id : order) {
      // The ids come from this same list, so the lookup finds each of them.
      const field r = list[static_cast<std::size_t>(elementWithId(list, id))].rect;
      EXPECT_EQ(hit(list, r.x, r.y), id) << id;
      EXPECT_EQ(hit(list, r.x + r.w - 1, r.y + r.h - 1), id) << id;
    }
  }
  // The third card lies two steps of 54 + 4 below the first: 180 + 2 * 58 = 296.
  EXPECT_EQ(f.element(2, kFieldNotice + 2).rect, (field{18, 296, 404, 54}));
}

// Follows a click from its coordinates to the address it would open, which ties the layout to the
// links.
TEST(MainPanel, TheIncidentsTabOpensTheReportTheLookupAndTheRegionPage) {
  fixture f;
  // This settlement belongs to the Kyiv region, the one the incident state below is for, so the
  // right footer link leads to that region's page.
  f.settings.City = "bila";
  f.incidents.current = {};
  f.incidents.current.Region = "kyivska-oblast";
  f.incidents.current.Checked = kNow;
  f.incidents.current.Notices = {
      {"Аварія", "https://t.example/Ukrenergo/1", "Укренерго", kNow, true},
      {"Роботи", "https://elsewhere.example/dtek/2", "ДТЕК", kNow, false}};
  f.incidents.current.Lookup = "https://lookup.example/faults";
  const std::string regionPage =
      "https://" + std::string(build::scheduleServiceHost) + "/kyivska-oblast";
  const struct {
    int x, y;
    std::string target;
  } rows[] = {
      {18, 180, "https://t.example/Ukrenergo/1"},
      {421, 233, "https://t.example/Ukrenergo/1"},
      {200, 234, ""},  // the gap between the cards
      {17, 200, ""},
      {200, 250, ""},  // the second card's link does not validate
      {200, 400, ""},
      {100, 436, ""},
      {18, 440, "https://lookup.example/faults"},
      {243, 440, ""},
      {251, 440, regionPage},
      {421, 440, regionPage},
      {422, 440, ""},
  };
  const std::vector<panelElement> list = f.list(2);
  for (const auto& r : rows) {
    const int at = elementWithId(list, actingAt(list, r.x, r.y));
    // A point where no element is found counts as an empty target, the same as an element that
    // opens nothing.
    const std::string target = at < 0 ? "" : list[static_cast<std::size_t>(at)].action.target;
    EXPECT_EQ(target, r.target) << r.x << "," << r.y;
  }
  // Ladan's region has its operator's own page of faults.
  fixture chernihiv;
  EXPECT_EQ(chernihiv.element(2, kFieldIncidentsLeft).action.target,
            "https://chernihiv-operator.example/disconnection");
}

// Walks one fixture through focus, focus cues and hover in turn; each step keeps the settings of
// the ones before it.
TEST(MainPanel, ButtonsShowHoverAndTheFocusRingOnlyOnceAKeyWasPressed) {
  // Finds the first button mark of an element. If there is none it records a failure and returns a
  // blank mark, so the checks that follow still have something to read.
  const auto button = [](const panelElement& e) {
    for (const mark& m : e.marks) {
      if (m.kind == markKind::button) return m;
    }
    ADD_FAILURE() << e.name;
    return mark{};
  };
  fixture f;
  // The focus is set but focusCues is still false, so no ring may show yet.
  f.focus = kFieldScheduleLink;
  EXPECT_FALSE(button(f.element(0, kFieldScheduleLink)).ringed);
  EXPECT_EQ(button(f.element(0, kFieldScheduleLink)).color, ink::none);
  f.focusCues = true;
  // A link has no fill of its own: its ring goes round the background.
  EXPECT_TRUE(button(f.element(0, kFieldScheduleLink)).ringed);
  EXPECT_EQ(button(f.element(0, kFieldScheduleLink)).color, ink::background);
  // The cues are on for the whole panel, yet the ring belongs to the focused link alone.
  EXPECT_FALSE(button(f.element(0, kFieldRegionLink)).ringed);
  f.hover = kFieldRefreshMode;
  const panelElement mode = f.element(0, kFieldRefreshMode);
  EXPECT_TRUE(button(mode).hovered);
  // The label is the element's last mark, which is why its colour is read from the back.
  EXPECT_EQ(mode.marks.back().color, ink::button3) << "a hovered label takes the hover's colour";
}

// The tab's label colour depends on three things tested in turn: a current emergency, whether the
// tab is already shown, and whether the last check failed.
TEST(MainPanel, TheOtherOutagesTabWarnsOfAnEmergencyNowAndHighContrastRingsTheSelectedTab) {
  fixture f;
  f.notices(1);
  EXPECT_EQ(f.element(0, kFieldIncidents).marks.back().color, ink::outage);
  EXPECT_TRUE(f.element(0, kFieldIncidents).name.ends_with(" (an outage now)"));
  // Shown, the tab needs no warning.
  EXPECT_EQ(f.element(2, kFieldIncidents).marks.back().color, ink::text);
  // The notice is still in the list, but after a failed check it no longer colours the tab.
  f.incidents.failed = true;
  EXPECT_EQ(f.element(0, kFieldIncidents).marks.back().color, ink::text);

  // Counts separate outline marks, not the ringed flag of a button mark, so the focus ring does
  // not enter into it.
  const auto rings = [](const panelElement& e) {
    return std::ranges::count_if(e.marks,
                                 [](const mark& m) { return m.kind == markKind::outline; });
  };
  EXPECT_EQ(rings(f.element(0, kFieldToday)), 0);
  // With high contrast on, the selected tab gets an outline of its own and its neighbour does not.
  f.highContrast = true;
  EXPECT_EQ(rings(f.element(0, kFieldToday)), 1);
  EXPECT_EQ(rings(f.element(0, kFieldTomorrow)), 0);
  f.hover = kFieldToday;
  EXPECT_EQ(rings(f.element(0, kFieldToday)), 0) << "the hover's own ring shows instead";
}

}  // namespace
}  // namespace kestro
