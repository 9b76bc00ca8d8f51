/*
 * Checks the accessible tree, the flat list of named elements a panel offers to a screen reader,
 * and the order in which Tab walks the main panel. A test sets up schedule, incident, battery or
 * log state in the fixture, builds a tree for one panel, tab and language, and then compares
 * names, roles, state bits and rectangles. Lookups go by role or by the start of a name, so most
 * checks do not depend on an element's index. The focus test builds the same panel through
 * describePanel and reads its order of ids. Time stands still at 10:00 Kyiv time, which the
 * expected texts rely on.
 */
#include "accessible.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main_panel.hpp"
#include "panel_description.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using testing::utc;

// 10:00 in Kyiv (UTC+2) on 15 December.
const instant kNow = utc(2024, 12, 15, 8);

// A day of the snapshot's slots, by Kyiv hour on the 15th (24 and up run into the 16th).
slot at(int from, int to, bool possible = false) {
  // Kyiv is two hours ahead of UTC in December, so at(8, 12) is stored as 06:00 to 10:00 UTC.
  // Early hours go negative: at(0, 2) asks for hour -2, which has to come out as 22:00 UTC on the
  // 14th.
  return {utc(2024, 12, 15, from - 2), utc(2024, 12, 15, to - 2), possible};
}

// Holds the state a tree is built from. Tests change the members directly, and the next call of
// tree picks the change up, so a flag set for one check has to be cleared before the next one.
struct fixture {
  prefs settings;
  scheduleState schedule;
  incidentState incidents;
  // When this is empty, tree passes a null pointer, which stands for a PC with no battery line to
  // show.
  std::optional<batteryView> battery;
  powerLog log;

  // The snapshot was taken at 07:50 UTC, which is the 09:50 in the expected refresh labels. It
  // starts with no slots, so a test that needs outages adds its own.
  fixture() { schedule.currentSnapshot = {"kyiv", "3.1", utc(2024, 12, 15, 7, 50), {}}; }
  // The description takes the battery and the log by address, so both point into this fixture
  // while the tree is built. The default focus of 0 is no control of the main panel, but in the
  // week panel it is the CSV button.
  std::vector<panelElement> tree(panelKind kind, int tab, int lang, int focus = 0) const {
    return accessibleTree({.panel = {kind, tab},
                           .lang = lang,
                           .now = kNow,
                           .settings = settings,
                           .group = "3.1",
                           .schedule = schedule,
                           .incidents = incidents,
                           .focus = focus,
                           .battery = battery ? &*battery : nullptr,
                           .log = &log});
  }
};

// This morning the PC, started at 06:00 Kyiv time, ran on battery from
// 07:00 to 08:30.
powerLog batteryMorning() {
  powerLog log;
  // Events are in time order and in UTC, two hours behind the Kyiv times that the strip reads out.
  // The outage is the stretch between the "battery" event and the "mains" event after it.
  log.Events = {{utc(2024, 12, 15, 4), "start", "mains", utc(2024, 12, 15, 3, 59)},
                {utc(2024, 12, 15, 5), "battery", "", kNoTime},
                {utc(2024, 12, 15, 6, 30), "mains", "", kNoTime}};
  return log;
}

// Collects names in tree order, so comparing the result with a list also checks the reading order
// within that role. It says nothing about how elements of different roles are interleaved.
std::vector<std::string> namesOf(const std::vector<panelElement>& tree, accRole role) {
  std::vector<std::string> out;
  for (const panelElement& e : tree) {
    if (e.role == role) out.push_back(e.name);
  }
  return out;
}

// Returns the first element whose name begins with the prefix, or null if there is none. The
// pointer leads into the caller's vector, so the tree must outlive it; a temporary tree will do
// only for a check made in the same statement.
const panelElement* named(const std::vector<panelElement>& tree, std::string_view prefix) {
  for (const panelElement& e : tree) {
    if (e.name.starts_with(prefix)) return &e;
  }
  return nullptr;
}

// Reads the same state in three languages: 0 is Russian, 1 Ukrainian and 2 English. Each row lists
// whole names, so a changed separator, unit or order fails the test.
TEST(AccessibleTree, TheMainPanelReadsInOrderInEveryLanguage) {
  fixture f;
  // The first slot surrounds the current 10:00, hence "until 12:00" and two hours left in the
  // headline. The second is marked as possible, which changes the wording of its list item.
  f.schedule.currentSnapshot.Slots = {at(8, 12), at(14, 16, true)};
  struct languageCase {
    int lang;
    std::vector<std::string> buttons, items, links;
    std::string headline, settlement, refresh;
  };
  // The settlement reads Ladan although the snapshot's region is "kyiv", because that name comes
  // from the default settings and not from the schedule.
  const languageCase cases[] = {
      {0,
       {"ГПВ 3.1", "Настройки", "Закрыть", "Обновить"},
       {"08:00 — 12:00, 4 ч", "Возможное отключение 14:00 — 16:00, 2 ч"},
       {"График", "Регион"},
       "ПО ГРАФИКУ. До 12:00. До конца: 2 ч",
       "Город и пресеты: Ладан",
       "Частота проверки: Ritmo UA · 09:50 · авто 15 мин"},
      {1,
       {"ГПВ 3.1", "Налаштування", "Закрити", "Оновити"},
       {"08:00 — 12:00, 4 год", "Можливе відключення 14:00 — 16:00, 2 год"},
       {"Графік", "Регіон"},
       "ЗА ГРАФІКОМ. До 12:00. До кінця: 2 год",
       "Місто й обрані місця: Ладан",
       "Частота перевірки: Ritmo UA · 09:50 · авто 15 хв"},
      {2,
       {"Group 3.1", "Settings", "Close", "Refresh"},
       {"08:00 — 12:00, 4 h", "Possible outage 14:00 — 16:00, 2 h"},
       {"Schedule", "Region"},
       "ACCORDING TO SCHEDULE. Until 12:00. Ends in 2 h",
       "City & saved places: Ladan",
       "Refresh frequency: Ritmo UA · 09:50 · auto 15 min"},
  };
  for (const languageCase& c : cases) {
    SCOPED_TRACE(c.lang);
    const std::vector<panelElement> tree = f.tree(panelKind::main, 0, c.lang);
    EXPECT_EQ(namesOf(tree, accRole::pushButton), c.buttons);
    EXPECT_EQ(namesOf(tree, accRole::listItem), c.items);
    EXPECT_EQ(namesOf(tree, accRole::link), c.links);
    // Stops the test here if the tree is too short, since the next two checks read index 9
    // directly.
    ASSERT_GE(tree.size(), 10u);
    EXPECT_EQ(tree[9].role, accRole::staticText);
    EXPECT_EQ(tree[9].name, c.headline);
    // The settlement and the refresh mode open menus; their ▾ is not read.
    const std::vector<std::string> menus = namesOf(tree, accRole::menuButton);
    // The order matters below: the settlement menu comes first in the tree and the refresh mode
    // second.
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].find("▾"), std::string::npos);
    EXPECT_EQ(menus[0], c.settlement);
    // Compares just the beginning, so the label may go on after the interval; the full name is
    // printed on failure.
    EXPECT_TRUE(menus[1].starts_with(c.refresh)) << menus[1];
  }
}

// Covers three states of the main panel in turn, with one fixture: the selected tab, a download in
// progress, and a day with no outages.
TEST(AccessibleTree, OnlyTheShownTabIsSelectedABusyRefreshIsUnavailableAndAnEmptyDaySaysSo) {
  fixture f;
  f.schedule.currentSnapshot.Slots = {at(8, 12)};
  for (int tab = 0; tab < 3; ++tab) {
    const std::vector<panelElement> tree = f.tree(panelKind::main, tab, 2);
    int selected = 0;
    for (const panelElement& e : tree) {
      if (e.role != accRole::pageTab) continue;
      EXPECT_TRUE(e.states & kAccSelectable);
      if (e.states & kAccSelected) {
        ++selected;
        // Tab ids must be consecutive and in the order of the tab numbers for this sum to hold:
        // tab 2 has to carry kFieldToday + 2.
        EXPECT_EQ(e.id, kFieldToday + tab);
      }
    }
    // Without the count, a tree in which no tab is selected would pass, because the check inside
    // the loop would not run.
    EXPECT_EQ(selected, 1) << tab;
  }
  // While a download runs the refresh button says so and does nothing.
  f.schedule.fetching = true;
  const std::vector<panelElement> busy = f.tree(panelKind::main, 0, 2);
  const panelElement* refreshing = named(busy, "Refreshing…");
  ASSERT_NE(refreshing, nullptr);
  // The states are compared as a whole: the button stays focusable while unavailable, and no other
  // bit may be set.
  EXPECT_EQ(refreshing->states, kAccFocusable | kAccUnavailable);
  f.schedule.fetching = false;
  // Tomorrow has no slots: the two lines that say so, and no list.
  const std::vector<panelElement> tomorrow = f.tree(panelKind::main, 1, 2);
  // The one slot, 08:00 to 12:00, lies on the 15th, so tab 1 has nothing to list even though today
  // does.
  EXPECT_TRUE(namesOf(tomorrow, accRole::list).empty());
  EXPECT_NE(named(tomorrow, "No published time slots"), nullptr);
  EXPECT_NE(named(tomorrow, "This does not mean the power will be on."), nullptr);
}

// Six intervals give five items: four intervals, then one line that counts the remaining 6 - 4 =
// 2.
TEST(AccessibleTree, AListOfMoreThanFourIntervalsEndsWithHowManyMore) {
  fixture f;
  f.schedule.currentSnapshot.Slots = {at(0, 2), at(3, 4),   at(5, 6),
                                      at(7, 8), at(11, 12), at(20, 22)};
  const std::vector<std::string> items = namesOf(f.tree(panelKind::main, 0, 2), accRole::listItem);
  // Guards the reads of items 3 and 4 below.
  ASSERT_EQ(items.size(), 5u);
  // The fourth interval keeps its own row; the count comes after it and does not replace it.
  EXPECT_EQ(items[3], "07:00 — 08:00, 1 h");
  EXPECT_EQ(items[4], "2 more · see Schedule");
  EXPECT_EQ(namesOf(f.tree(panelKind::main, 0, 0), accRole::listItem)[4], "Ещё 2 · см. «График»");
}

// Focus sits on the second of two cards, so one tree shows both a focused and an unfocused card.
TEST(AccessibleTree, IncidentCardsAreFocusableListItems) {
  fixture f;
  f.incidents.current.Region = "kyiv";
  f.incidents.current.Checked = kNow;
  f.incidents.current.Notices = {
      {"Аварія на підстанції", "https://t.example/a/1", "ukrenergo", kNow, true},
      {"Планові роботи", "https://t.example/a/2", "oblenergo", kNow, false},
  };
  // Card ids run on from kFieldNotice, so + 1 is the second card.
  const std::vector<panelElement> tree = f.tree(panelKind::main, 2, 1, kFieldNotice + 1);
  std::vector<const panelElement*> cards;
  for (const panelElement& e : tree) {
    // These pointers stay valid because the tree is const and is not rebuilt while they are used.
    if (e.role == accRole::listItem) cards.push_back(&e);
  }
  ASSERT_EQ(cards.size(), 2u);
  // The report's text comes last in the name, after other details and a full stop.
  EXPECT_TRUE(cards[0]->name.ends_with(". Аварія на підстанції")) << cards[0]->name;
  EXPECT_EQ(cards[0]->states, kAccFocusable);
  EXPECT_EQ(cards[1]->states, kAccFocusable | kAccFocused);
  // The first card starts at y = 180; with a height of 54 and a gap of 4, the second starts at 180
  // + 58 = 238.
  EXPECT_EQ(cards[1]->rect, (field{18, 238, 404, 54}));
  EXPECT_EQ(namesOf(tree, accRole::link),
            (std::vector<std::string>{"Аварії й ремонт за адресою", "Сторінка області"}));
  // Without reports the view says what the empty card says.
  f.incidents.current.Notices.clear();
  const std::vector<panelElement> empty = f.tree(panelKind::main, 2, 2);
  EXPECT_TRUE(namesOf(empty, accRole::list).empty());
  EXPECT_NE(named(empty, "No report does not mean the power is on."), nullptr);
}

// Goes through the settings, themes and groups panels. Each marks its current value or focused
// field through state bits, since a screen reader cannot see the highlight.
TEST(AccessibleTree, CoveringPanelsNameTheirFieldsAndMarkTheChoice) {
  fixture f;
  f.settings.Theme = "light";
  // Focus 4 is the theme button in this panel's own numbering, as the check of its states shows.
  const std::vector<panelElement> settings = f.tree(panelKind::settings, 0, 2, 4);
  EXPECT_EQ(settings[0].name, "Back");
  EXPECT_EQ(settings[1].name, "Close");
  const panelElement* theme = named(settings, "Theme: ");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->role, accRole::pushButton);
  EXPECT_EQ(theme->states, kAccFocusable | kAccFocused);
  EXPECT_EQ(named(settings, "Language: ")->role, accRole::menuButton);

  const std::vector<panelElement> themes = f.tree(panelKind::themes, 0, 0);
  std::vector<std::string> chosen;
  for (const panelElement& e : themes) {
    if (e.states & kAccSelected) chosen.push_back(e.name);
  }
  // Comparing the whole list proves that "light", set above, is marked and that no other theme is.
  EXPECT_EQ(chosen, std::vector<std::string>{"Светлая"});

  // Fields 0 to 11 are the twelve groups, so focus 12 is the link below them, the last element of
  // the tree.
  const std::vector<panelElement> groups = f.tree(panelKind::groups, 0, 1, 12);
  const std::vector<std::string> items = namesOf(groups, accRole::listItem);
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[0], "ГПВ 1.1");
  // The selected group is the "3.1" that the fixture passes in, not something read from the
  // settings.
  EXPECT_TRUE(named(groups, "ГПВ 3.1")->states & kAccSelected);
  EXPECT_EQ(namesOf(groups, accRole::link).size(), 1u);
  EXPECT_TRUE(groups.back().states & kAccFocused);
}

// Covers what comes from the battery and the power log: the battery line, the strip of outages on
// this PC, and the week panel.
TEST(AccessibleTree, TheBatteryLineTheStripAndTheWeekAreRead) {
  fixture f;
  f.log = batteryMorning();
  f.battery = batteryView{{}, 2700, {}, "On battery · 64%", "Battery for 45 min", {}, false};
  const std::vector<panelElement> today = f.tree(panelKind::main, 0, 2);
  ASSERT_NE(named(today, "On battery"), nullptr);
  // The title and the detail line are read as one element, joined by a full stop and a space.
  EXPECT_EQ(named(today, "On battery")->name, "On battery · 64%. Battery for 45 min");
  ASSERT_NE(named(today, "Power lost on this PC: "), nullptr);
  // The log's 05:00 and 06:30 UTC have to be turned into Kyiv time before they are read out.
  EXPECT_EQ(named(today, "Power lost on this PC: ")->name, "Power lost on this PC: 07:00 — 08:30");
  // The strip is today's: the tomorrow tab has none.
  EXPECT_EQ(named(f.tree(panelKind::main, 1, 2), "Power lost on this PC: "), nullptr);

  const std::vector<panelElement> week = f.tree(panelKind::week, 0, 0, 0);
  EXPECT_EQ(week[0].name, "Назад");
  const std::vector<std::string> days = namesOf(week, accRole::listItem);
  ASSERT_EQ(days.size(), 7u);
  // The list begins with the current day, Sunday the 15th.
  EXPECT_TRUE(days[0].starts_with("Вс 15.12: ")) << days[0];
  const panelElement* csv = named(week, "Сохранить CSV…");
  ASSERT_NE(csv, nullptr);
  EXPECT_EQ(csv->role, accRole::pushButton);
  EXPECT_EQ(csv->states, kAccFocusable | kAccFocused);
}

// Builds 45 trees, five panels by three tabs by three languages, and checks that position and
// index agree for each element. A new panel kind has to be added to the list by hand.
TEST(AccessibleTree, EveryElementLiesInThePanelAndIsFoundWhereItIs) {
  fixture f;
  f.log = batteryMorning();
  f.battery = batteryView{{}, {}, {}, "On battery", "Not in the schedule", {}, false};
  // Five intervals are one more than the list shows, so the row that counts the rest is checked as
  // well.
  f.schedule.currentSnapshot.Slots = {at(0, 2), at(3, 4), at(5, 6), at(7, 8), at(11, 12, true)};
  f.incidents.current.Notices.assign(4, {"text", "https://t.example/a/1", "x", kNow, false});
  f.incidents.current.Checked = kNow;
  const field panel{0, 0, kDesignWidth, kDesignHeight};
  for (const panelKind kind : {panelKind::main, panelKind::settings, panelKind::themes,
                               panelKind::groups, panelKind::week}) {
    for (int tab = 0; tab < 3; ++tab) {
      for (int lang = 0; lang < 3; ++lang) {
        const std::vector<panelElement> tree = f.tree(kind, tab, lang);
        for (std::size_t i = 0; i < tree.size(); ++i) {
          const panelElement& e = tree[i];
          SCOPED_TRACE(e.name);
          EXPECT_FALSE(e.name.empty());
          EXPECT_TRUE(e.rect.w > 0 && e.rect.h > 0);
          // A rectangle does not hold its right and bottom edges, so its last unit is x + w - 1.
          // Testing x + w would reject elements that touch the panel's edge.
          EXPECT_TRUE(panel.holds(e.rect.x, e.rect.y) &&
                      panel.holds(e.rect.x + e.rect.w - 1, e.rect.y + e.rect.h - 1));
          // A list is found above its first item, anything else at its centre.
          const bool isList = e.role == accRole::list;
          const int x = isList ? e.rect.x : e.rect.x + e.rect.w / 2;
          const int y = isList ? e.rect.y : e.rect.y + e.rect.h / 2;
          EXPECT_EQ(accessibleHit(tree, x, y), static_cast<int>(i));
          // Elements that carry no id cannot be looked up by one, so they are left out of this
          // check.
          if (e.id != kNoId) {
            EXPECT_EQ(accessibleFocused(tree, e.id), static_cast<int>(i));
          }
        }
      }
    }
  }
}

// Checks the Tab order on two tabs, then single moves in both directions, including moves from an
// id that is not in the list.
TEST(MainFocus, TabWalksEveryControlInReadingOrderAndWraps) {
  fixture f;
  // Refills the fixture's notices on each call, so a list depends on its arguments alone and not
  // on the case before it.
  const auto list = [&](int tab, int notices) {
    f.incidents.current.Notices.assign(
        static_cast<std::size_t>(notices),
        {"Аварія", "https://t.example/a/1", "ukrenergo", kNow, true});
    return describePanel({.panel = {panelKind::main, tab},
                          .lang = 0,
                          .now = kNow,
                          .settings = f.settings,
                          .group = "3.1",
                          .schedule = f.schedule,
                          .incidents = f.incidents});
  };
  const std::vector<int> schedule = focusOrder(list(0, 0));
  EXPECT_EQ(schedule, (std::vector<int>{kFieldSettlement, kFieldGroup, kFieldSettings, kFieldClose,
                                        kFieldToday, kFieldTomorrow, kFieldIncidents, kFieldRefresh,
                                        kFieldRefreshMode, kFieldScheduleLink, kFieldRegionLink}));
  const std::vector<int> incidents = focusOrder(list(2, 2));
  // Skips the eight controls from the settlement to the refresh button, which the schedule tab's
  // list above has already covered. Cards come next, then the footer links.
  EXPECT_EQ(std::vector<int>(incidents.begin() + 8, incidents.end()),
            (std::vector<int>{kFieldNotice, kFieldNotice + 1, kFieldIncidentsLeft,
                              kFieldIncidentsRight}));
  struct moveCase {
    int focus;
    bool back;
    int tab, notices, expected;
  };
  // An id that is not in the list acts as no focus: forward gives the first control and back gives
  // the last. After the refresh button, the next stop depends on the tab and its cards: the left
  // footer link with no notices, the first card with three.
  const moveCase cases[] = {
      {0, false, 0, 0, kFieldSettlement},
      {0, true, 0, 0, kFieldRegionLink},
      {kFieldRegionLink, false, 0, 0, kFieldSettlement},
      {kFieldSettlement, true, 0, 0, kFieldRegionLink},
      {kFieldRefresh, false, 0, 0, kFieldRefreshMode},
      {kFieldRefresh, false, 2, 0, kFieldIncidentsLeft},
      {kFieldRefresh, false, 2, 3, kFieldNotice},
      {kFieldIncidentsLeft, true, 2, 3, kFieldNotice + 2},
      // A focus left on a card that is gone, or on the other tab's footer.
      {kFieldNotice + 3, false, 2, 1, kFieldSettlement},
      {kFieldScheduleLink, true, 2, 0, kFieldIncidentsRight},
  };
  for (const moveCase& c : cases) {
    EXPECT_EQ(focusMove(list(c.tab, c.notices), c.focus, c.back), c.expected)
        << c.focus << " " << c.back << " " << c.tab;
  }
}

}  // namespace
}  // namespace kestro
