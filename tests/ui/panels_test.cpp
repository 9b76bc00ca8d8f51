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
