#include "week_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "panel_description.hpp"
#include "power_log.hpp"
#include "test_support.hpp"
#include "tray.hpp"

namespace kestro {
namespace {

using testing::utc;

// 10:00 in Kyiv (UTC+2) on Sunday 15 December.
const instant kNow = utc(2024, 12, 15, 8);

struct fixture {
  prefs settings;
  scheduleState schedule;
  incidentState incidents;
  powerLog log;

  std::vector<panelElement> week(int focus = kNoId, int hover = kNoId) const {
    return describePanel({.panel = {panelKind::week, 0},
                          .lang = 2,
                          .now = kNow,
                          .settings = settings,
                          .group = "3.1",
                          .schedule = schedule,
                          .incidents = incidents,
                          .focus = focus,
                          .hover = hover,
                          .log = &log});
  }
};

std::vector<const panelElement*> days(const std::vector<panelElement>& list) {
  std::vector<const panelElement*> out;
  for (const panelElement& e : list) {
    if (e.role == accRole::listItem) out.push_back(&e);
  }
  return out;
}

// Saturday's schedule had 08:00–12:00 and a possible 22:00 to midnight; the
// PC, last heard of at 23:00, started again at 01:00 on Sunday.
TEST(WeekPanel, OutagesLieOnTheirDaysTracksAtTheirTimes) {
  fixture f;
  f.log.Events = {{utc(2024, 12, 14, 5), "start", "mains", utc(2024, 12, 14, 4, 58)},
                  {utc(2024, 12, 14, 21), "alive", "", kNoTime},
                  {utc(2024, 12, 14, 23), "start", "mains", utc(2024, 12, 14, 22, 59)}};
  f.log.Days["2024-12-14"] = {"kyiv",
                              "3.1",
                              {{utc(2024, 12, 14, 6), utc(2024, 12, 14, 10), false},
                               {utc(2024, 12, 14, 20), utc(2024, 12, 14, 22), true}}};
  const std::vector<panelElement> list = f.week();
  const std::vector<const panelElement*> rows = days(list);
  ASSERT_EQ(rows.size(), 7u);

  struct expected {
    int row;
    std::vector<field> scheduled;  // the outages on the upper track
    int actualFrom, actualTo;      // the span of the boxes on the lower one, 0 for none
  };
  const expected cases[] = {
      // Sunday: the stop runs on from midnight to 01:00 (13.8 of 332 units).
      {0, {}, 90, 103},
      // Saturday: 08:00 at 200, 12:00 at 256, 22:00 at 394, midnight at the
      // track's end; the PC was off from 23:00 (408).
      {1, {{200, 122, 56, 7}, {394, 122, 28, 7}}, 408, 422},
      {2, {}, 0, 0},
  };
  for (const expected& c : cases) {
    SCOPED_TRACE(rows[static_cast<std::size_t>(c.row)]->name);
    const std::vector<mark>& marks = rows[static_cast<std::size_t>(c.row)]->marks;
    std::vector<field> tracks, scheduled;
    int from = 0, to = 0;
    for (const mark& m : marks) {
      if (m.kind == markKind::track) tracks.push_back(m.at);
      if (m.kind == markKind::outage) scheduled.push_back(m.at);
      if (m.kind != markKind::box) continue;
      ASSERT_EQ(tracks.size(), 2u) << "a box drawn before the lower track";
      EXPECT_EQ(m.at.y, tracks[1].y);
      EXPECT_EQ(m.at.h, tracks[1].h);
      from = from == 0 ? m.at.x : std::min(from, m.at.x);
      to = std::max(to, m.at.x + m.at.w);
    }
    ASSERT_EQ(tracks.size(), 2u);
    const int top = 76 + 44 * c.row;
    EXPECT_EQ(tracks[0], (field{90, top + 2, 332, 7}));
    EXPECT_EQ(tracks[1], (field{90, top + 12, 332, 7}));
    std::vector<field> want = c.scheduled;
    for (field& w : want) w.y += top - 120;
    EXPECT_EQ(scheduled, want);
    EXPECT_EQ(from, c.actualFrom);
    EXPECT_EQ(to, c.actualTo);
  }
  // The possible slot is told apart from the definite one.
  std::vector<bool> possible;
  for (const mark& m : rows[1]->marks) {
    if (m.kind == markKind::outage) possible.push_back(m.possible);
  }
  EXPECT_EQ(possible, (std::vector<bool>{false, true}));
}

// The CSV button is the one stop of the keyboard, found where it is drawn,
// and shows hover and focus.
TEST(WeekPanel, TheCsvButtonActsWhereItIsDrawn) {
  fixture f;
  const std::vector<panelElement> plain = f.week();
  EXPECT_EQ(focusOrder(plain), std::vector<int>{kWeekCsvId});
  const int at = elementWithId(plain, kWeekCsvId);
  ASSERT_GE(at, 0);
  const panelElement& csv = plain[static_cast<std::size_t>(at)];
  ASSERT_FALSE(csv.marks.empty());
  const field drawn = csv.marks[0].at;
  EXPECT_EQ(actingAt(plain, drawn.x + drawn.w / 2, drawn.y + drawn.h / 2), kWeekCsvId);
  EXPECT_EQ(csv.action, (panelAction{actKind::command, commandId(menuAction::powerCsv)}));

  const struct {
    int focus, hover;
    bool hovered, ringed;
  } cases[] = {{kNoId, kNoId, false, false},
               {kWeekCsvId, kNoId, false, true},
               {kNoId, kWeekCsvId, true, false},
               {kNoId, kBackId, false, false}};
  for (const auto& c : cases) {
    const std::vector<panelElement> list = f.week(c.focus, c.hover);
    const mark& button = list[static_cast<std::size_t>(at)].marks[0];
    EXPECT_EQ(button.kind, markKind::button);
    EXPECT_EQ(button.hovered, c.hovered) << c.focus << " " << c.hover;
    EXPECT_EQ(button.ringed, c.ringed) << c.focus << " " << c.hover;
  }
}

}  // namespace
}  // namespace kestro
