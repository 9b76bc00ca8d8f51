#include "group_picker.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "settings_panel.hpp"

namespace kestro {
namespace {

TEST(GroupPicker, GroupIndex) {
  EXPECT_EQ(groupIndex("1.1"), 0);
  EXPECT_EQ(groupIndex("3.1"), 4);
  EXPECT_EQ(groupIndex("6.2"), 11);
  for (const char* other : {"", "7.1", "3.1 ", "31"}) EXPECT_EQ(groupIndex(other), -1) << other;
}

TEST(GroupPicker, MoveGroup) {
  const struct {
    int focus, key, want;
  } cases[] = {
      // No focus yet: forward keys start at "1.1", backward ones at "6.2".
      {-1, kKeyTab, 0},
      {-1, kKeyRight, 0},
      {-1, kKeyDown, 0},
      {-1, kKeyLeft, 11},
      {-1, kKeyUp, 11},
      {-1, kKeyEnter, -1},
      // Tab runs through the link and wraps.
      {0, kKeyTab, 1},
      {11, kKeyTab, 12},
      {12, kKeyTab, 0},
      // The link: only Up leaves it, to the last row's left group.
      {12, kKeyUp, 10},
      {12, kKeyDown, 12},
      {12, kKeyLeft, 12},
      {12, kKeyRight, 12},
      {12, kKeyEscape, 12},
      {10, kKeyDown, 12},
      {11, kKeyDown, 12},
      {9, kKeyDown, 11},
      // The grid itself.
      {4, kKeyLeft, 4},
      {5, kKeyLeft, 4},
      {4, kKeyRight, 5},
      {5, kKeyRight, 5},
      {1, kKeyUp, 1},
      {5, kKeyUp, 3},
      {4, kKeyDown, 6},
      {4, kKeySpace, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moveGroup(c.focus, c.key), c.want) << "focus " << c.focus << " key " << c.key;
  }
}

TEST(GroupPicker, HitGroupField) {
  const struct {
    int x, y, want;
  } cases[] = {
      {18, 143, 0},   {213, 180, 0},  {17, 143, -1},  {18, 142, -1},  {214, 143, -1},
      {220, 160, -1}, {225, 160, -1},  // the gap between the columns
      {226, 143, 1},  {421, 180, 1},  {422, 143, -1}, {18, 181, -1},  {18, 187, -1},
      {18, 188, 2},   {226, 405, 11}, {226, 406, -1}, {18, 418, -1},  {18, 419, 12},
      {421, 455, 12}, {422, 430, -1}, {18, 456, -1},  {400, 100, -1}, {-1, -1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(hitGroupField(c.x, c.y), c.want) << c.x << ", " << c.y;
  // Every field answers the hit test at its own corners.
  for (int i = 0; i < kGroupFieldCount; ++i) {
    const field f = groupField(i);
    EXPECT_EQ(hitGroupField(f.x, f.y), i);
    EXPECT_EQ(hitGroupField(f.x + f.w - 1, f.y + f.h - 1), i);
  }
  EXPECT_EQ(groupField(13), field{});
}

TEST(GroupPicker, TheLinkFollowsTheRegion) {
  const std::string operatorPage =
      "https://" + std::string(build::chernihivOperatorHost) + "/blackouts";
  const std::string base = "https://" + std::string(build::scheduleServiceHost) + "/";
  // Pryluky and Ladan share the operator's region; Lviv has a page of its own.
  EXPECT_EQ(groupLinkPage("pryluky"), operatorPage);
  EXPECT_EQ(groupLinkPage("ladan"), operatorPage);
  EXPECT_EQ(groupLinkPage("lviv"), base + "lvivska-oblast");
  EXPECT_EQ(groupLinkPage("bucha"), base + "kyivska-oblast/bucha");
  EXPECT_EQ(groupLinkPage("nowhere"), operatorPage);  // reads as the first settlement
  EXPECT_EQ(tr(groupLinkLabel("pryluky"), 2), "Check your group by address ↗");
  EXPECT_EQ(tr(groupLinkLabel("lviv"), 1), "Відкрити графік населеного пункту ↗");
}

}  // namespace
}  // namespace kestro
