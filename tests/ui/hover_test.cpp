#include "hover.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

TEST(Hover, BlendHover) {
  const struct {
    std::uint32_t a, b;
    int percent;
    std::uint32_t want;
  } cases[] = {
      {0x1b2235, 0xb7bdff, 78, 0x959bd3},
      {0xAB123456, 0xFFFFFF, 0, 0x123456},  // the high byte never survives
      {0x123456, 0xCD654321, 100, 0x654321},
      {0x000000, 0x000001, 50, 0x000001},  // half rounds up
      {0x000000, 0x030303, 50, 0x020202},
      {0xFFFFFF, 0x000000, 25, 0xBFBFBF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blendHover(c.a, c.b, c.percent), c.want) << std::hex << c.a << " " << c.b;
  }
}

TEST(Hover, LuminanceAndContrast) {
  EXPECT_DOUBLE_EQ(hoverLuminance(0xFFFFFF), 1.0);
  EXPECT_DOUBLE_EQ(hoverLuminance(0x000000), 0.0);
  EXPECT_NEAR(hoverLuminance(0xFF0000), 0.2126, 1e-12);
  EXPECT_NEAR(hoverLuminance(0x00FF00), 0.7152, 1e-12);
  EXPECT_NEAR(hoverLuminance(0x0000FF), 0.0722, 1e-12);
  EXPECT_NEAR(hoverLuminance(0x0A0A0A), 10 / 255.0 / 12.92, 1e-12);  // the linear segment
  EXPECT_DOUBLE_EQ(contrast(0x000000, 0xFFFFFF), 21.0);
  EXPECT_DOUBLE_EQ(contrast(0xFFFFFF, 0x000000), 21.0);
  EXPECT_DOUBLE_EQ(contrast(0x777777, 0x777777), 1.0);
}

TEST(Hover, ColoursOfAHoveredButton) {
  const struct {
    const char* theme;
    hoverPaint want;
  } cases[] = {
      {"dark", {0x959bd3, 0xc9ceff, 0x000000}}, {"light", {0x616cc7, 0x273289, 0xffffff}},
      {"sand", {0x956849, 0x593015, 0xffffff}}, {"ice", {0x4871aa, 0x11386e, 0xffffff}},
      {"mint", {0x458376, 0x4f887d, 0x000000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hoverColors(themeFor(c.theme).colors), c.want) << c.theme;
  }
  // Mint's fill is just light enough for black text.
  EXPECT_NEAR(hoverLuminance(0x458376), 0.188, 0.0005);
}

TEST(MainFields, HitAtTheRectangleBorders) {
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
    EXPECT_EQ(hitMainHover(c.x, c.y, c.tab, c.notices), c.want)
        << c.x << ", " << c.y << " tab " << c.tab << " notices " << c.notices;
  }
}

TEST(MainFields, EveryFieldHitsItselfCornerToCorner) {
  const struct {
    int id, tab;
  } cases[] = {{1, 0}, {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},  {8, 2},
               {9, 0}, {10, 1}, {11, 0}, {12, 2}, {13, 2}, {50, 2}, {51, 2}, {53, 2}};
  for (const auto& c : cases) {
    const field f = mainField(c.id);
    ASSERT_GT(f.w, 0) << c.id;
    EXPECT_EQ(hitMainHover(f.x, f.y, c.tab, 4), c.id);
    EXPECT_EQ(hitMainHover(f.x + f.w - 1, f.y + f.h - 1, c.tab, 4), c.id);
  }
  EXPECT_EQ(mainField(52), (field{18, 296, 404, 54}));
  for (const int unknown : {0, -1, 14, 49, 1000000000}) EXPECT_EQ(mainField(unknown), field{});
}

TEST(NavFields, BackAreaIsOneUnitWiderInTheSettingsPanel) {
  EXPECT_TRUE(kSettingsBack.holds(59, 30));
  EXPECT_FALSE(kNavBack.holds(59, 30));
  EXPECT_TRUE(kNavBack.holds(58, 55));
  EXPECT_FALSE(kNavBack.holds(58, 56));
  EXPECT_TRUE(kNavClose.holds(420, 54));
  EXPECT_FALSE(kSettingsClose.holds(421, 30));
}

}  // namespace
}  // namespace kestro
