/*
 * Checks the colour arithmetic behind hovered buttons, from mixing two colours through luminance
 * and contrast to the finished fill, ring and text of each theme. Later steps build on earlier
 * ones, so a failure in the blend or luminance test is the one to look at first. The last test
 * covers the edges of the back and close areas.
 */
#include "hover.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

// Each channel is mixed on its own and rounded to nearest. In the first row red is (0x1b * 22 +
// 0xb7 * 78) / 100 = 148.68, so 149 or 0x95.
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

// Contrast is (lighter + 0.05) / (darker + 0.05), so black and white give 1.05 / 0.05 = 21 in
// either order.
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

// The last colour is the text, black or white. Mint's fill has luminance 0.188: black reaches
// 0.238 / 0.05 = 4.76, white 1.05 / 0.238 = 4.41, so black is used.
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
