/*
 * Pins down which panel lies on top, first for the plain function topPanel, which answers from
 * flags, then for panelStack, which keeps the open panels as layers. The stack tests send one
 * stack through a chain of open, back, close and showTab calls and read it through layers(), top()
 * and shown(). A call works on what the one before it left, so the order of the steps is part of
 * the test.
 */
#include "panels.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

TEST(TopPanel, TheGroupPickerCoversEverythingAndTheThemePickerOnlyTheSettings) {
  struct panelCase {
    bool groups, settings, themes;
    panelKind expected;
  };
  const panelCase cases[] = {
      {false, false, false, panelKind::main},
      {false, true, false, panelKind::settings},
      {false, true, true, panelKind::themes},
      {true, true, true, panelKind::groups},
      {true, false, false, panelKind::groups},
      // A theme picker left over without its settings panel covers nothing.
      {false, false, true, panelKind::main},
  };
  for (const panelCase& c : cases) {
    EXPECT_EQ(topPanel(c.groups, c.settings, c.themes, 2, false), (shownPanel{c.expected, 2}))
        << c.groups << c.settings << c.themes;
  }
}

TEST(TopPanel, TheWeekViewLiesUnderTheOtherCoveringPanels) {
  EXPECT_EQ(topPanel(false, false, false, 1, true), (shownPanel{panelKind::week, 1}));
  EXPECT_EQ(topPanel(false, true, false, 1, true), (shownPanel{panelKind::settings, 1}));
  EXPECT_EQ(topPanel(true, false, false, 1, true), (shownPanel{panelKind::groups, 1}));
}

// Lists the kinds from the bottom layer up, so main comes first and the last entry is the panel
// shown.
std::vector<panelKind> kindsOf(const panelStack& stack) {
  std::vector<panelKind> out;
  for (const panelStack::layer& l : stack.layers()) out.push_back(l.kind);
  return out;
}

TEST(PanelStack, EachPanelOpensOverThoseItBelongsOverAndBackReturnsToWhatLayUnder) {
  using enum panelKind;
  struct step {
    panelKind open;
    std::vector<panelKind> expected;
  };
  // One user's way through the panels, each step from the last.
  const step steps[] = {
      {themes, {main}},  // no settings panel to lie over
      {week, {main, week}},
      {settings, {main, week, settings}},
      {themes, {main, week, settings, themes}},
      {groups, {main, week, settings, themes, groups}},
      {groups, {main, week, settings, themes, groups}},  // opened once only
      {settings, {main, week, settings}},                // anew, without what lay over it
      {week, {main, week}},                              // the week view under nothing else
  };
  panelStack stack;
  for (const step& s : steps) {
    stack.open(s.open);
    EXPECT_EQ(kindsOf(stack), s.expected) << static_cast<int>(s.open);
  }
  // The table left main and week on the stack. Settings and groups go on top, back() takes groups
  // off, and close(settings) then uncovers week.
  stack.open(settings);
  stack.open(groups);
  ASSERT_TRUE(stack.back());
  EXPECT_EQ(stack.shown().kind, settings);
  stack.close(settings);
  EXPECT_EQ(stack.shown().kind, week);
  ASSERT_TRUE(stack.back());
  // Main is the bottom layer and stays, so back() has nothing left to remove and returns false.
  EXPECT_FALSE(stack.back());
  EXPECT_EQ(stack.shown().kind, main);
}

TEST(PanelStack, EachLayerKeepsItsFocusAndTheTabClearsEveryCoveringPanel) {
  panelStack stack;
  stack.showTab(1);
  stack.top().focus = 6;
  stack.open(panelKind::settings, 3);
  stack.top().hover = 5;
  stack.open(panelKind::groups, 7);
  EXPECT_EQ(stack.shown(), (shownPanel{panelKind::groups, 1}));
  stack.back();
  // The layer holds kind, focus and hover: 3 came from open(), 5 was set while settings was on
  // top, and opening groups over it changed neither.
  EXPECT_EQ(stack.top(), (panelStack::layer{panelKind::settings, 3, 5}));
  stack.clearHover();
  EXPECT_EQ(stack.top().hover, panelStack::kNone);
  stack.back();
  EXPECT_EQ(stack.top().focus, 6);
  stack.open(panelKind::week);
  stack.showTab(7);
  EXPECT_EQ(stack.shown(), (shownPanel{panelKind::main, 2}));
  EXPECT_EQ(stack.layers().size(), 1U);
}

TEST(TopPanel, OnlyCoveringPanelsHaveBackAndCloseButtons) {
  EXPECT_EQ(panelBack(panelKind::main), field{});
  EXPECT_EQ(panelClose(panelKind::main), field{});
  for (panelKind kind :
       {panelKind::settings, panelKind::themes, panelKind::groups, panelKind::week}) {
    EXPECT_TRUE(panelBack(kind).holds(30, 30));
    EXPECT_TRUE(panelClose(kind).holds(400, 35));
  }
}

}  // namespace
}  // namespace kestro
