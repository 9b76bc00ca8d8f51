/*
 * Checks how a theme key becomes the look of a card. styleOf turns the key into four numbers,
 * styleSurface mixes the accent into the card colour as far as the text stays readable, and
 * styledCardShapes lays out the boxes and lines. Expected colours and shapes are written out, so a
 * change to a theme's numbers has to be repeated here.
 */
#include "theme_style.hpp"

#include <gtest/gtest.h>

#include "hover.hpp"

namespace kestro {
namespace {

TEST(ThemeStyle, StyleOfEachKey) {
  // The four numbers are corner radius, border width, decoration and tint in percent. Keys match
  // exactly, so "Ocean" gets the style of dark and not that of ocean.
  const struct {
    const char* key;
    themeStyle want;
  } cases[] = {
      {"ice", {9, 1, 7, 8}},      {"oled", {10, 1, 0, 0}},  {"sand", {7, 1, 6, 5}},
      {"wine", {22, 1, 5, 13}},   {"mint", {27, 1, 8, 9}},  {"neon", {18, 2, 3, 15}},
      {"amber", {9, 2, 1, 9}},    {"light", {16, 1, 0, 0}}, {"ocean", {25, 1, 2, 22}},
      {"forest", {15, 1, 4, 13}}, {"dark", {17, 0, 0, 0}},  {"system", {17, 0, 0, 0}},
      {"Ocean", {17, 0, 0, 0}},   {"", {17, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(styleOf(c.key), c.want) << c.key;
}

TEST(ThemeStyle, SurfaceOfEveryTheme) {
  const struct {
    const char* key;
    std::uint32_t want;
  } cases[] = {
      {"dark", 0x1b2235},  {"light", 0xffffff}, {"oled", 0x111416},   {"amber", 0x3d3325},
      {"ocean", 0x285570}, {"neon", 0x502d66},  {"forest", 0x2f4b37}, {"wine", 0x5b2e47},
      {"sand", 0xf8ecde},  {"ice", 0xe3edf6},   {"mint", 0xdff1e8},
  };
  for (const auto& c : cases) {
    const themeStyle style = styleOf(c.key);
    const palette& p = themeFor(c.key).colors;
    const std::uint32_t surface = styleSurface(style, p);
    EXPECT_EQ(surface, c.want) << c.key;
    // Every built-in theme takes its full tint, and the tint keeps all text readable.
    EXPECT_EQ(surface, blendHover(p.card, p.accent, style.tint)) << c.key;
    // With no tint, as for dark, light and oled, the surface is the palette's own card, and the
    // contrast limit is not asked of it here.
    if (surface == p.card) continue;
    for (const std::uint32_t fg : {p.text, p.subtext, p.outage, p.accent, p.good, p.possible}) {
      EXPECT_GE(contrast(surface, fg), 4.5) << c.key << " against " << std::hex << fg;
    }
  }
}

TEST(ThemeStyle, SurfaceBacksOffToTheStrongestReadableTint) {
  palette grey{};
  grey.card = 0x000000;
  // With white as both accent and text, the colour that lightens the surface is also the one that
  // must stay readable on it.
  grey.accent = grey.text = grey.subtext = grey.outage = grey.good = grey.possible = 0xFFFFFF;
  // 47 % white on black would leave white text below 4.5 : 1; 46 % does not.
  EXPECT_EQ(styleSurface({17, 0, 0, 60}, grey), 0x757575u);
  EXPECT_LT(contrast(blendHover(0x000000, 0xFFFFFF, 47), 0xFFFFFF), 4.5);
  EXPECT_EQ(styleSurface({17, 0, 0, 0}, grey), 0x000000u);
  EXPECT_EQ(styleSurface({17, 0, 0, -5}, grey), 0x000000u);

  // A foreground role as dark as the card admits no tint at all, whichever role it is.
  std::uint32_t palette::*const roles[] = {&palette::text,   &palette::subtext, &palette::outage,
                                           &palette::accent, &palette::good,    &palette::possible};
  for (const auto role : roles) {
    // A fresh copy for each round, so that one role at a time matches the card.
    palette p = themeFor("ocean").colors;
    p.*role = p.card;
    EXPECT_EQ(styleSurface(styleOf("ocean"), p), p.card);
  }
}

// Shapes are compared whole, so these two helpers zero the fields their kind does not use: a box
// has no end point, a line no size or radius.
cardShape box(int x, int y, int w, int h, int radius, std::uint32_t color) {
  return {cardShape::kind::box, x, y, w, h, radius, 0, 0, color};
}
cardShape line(int x1, int y1, int x2, int y2, std::uint32_t color) {
  return {cardShape::kind::line, x1, y1, 0, 0, 0, x2, y2, color};
}

TEST(ThemeStyle, CardShapes) {
  const palette& neon = themeFor("neon").colors;
  const palette& sand = themeFor("sand").colors;
  const palette& dark = themeFor("dark").colors;
  const palette& mint = themeFor("mint").colors;
  const std::uint32_t neonBorder = blendHover(neon.line, neon.accent, 67);
  const std::uint32_t s = 0x123456;  // any surface
  // The border box comes first, since it would hide the rest if painted last; then the surface,
  // inset by the border, then the decoration. Full neon has radius 18 and border 2, so its surface
  // starts at 20, 113 with radius 16. Compact cards halve the radius and thin the border to 1:
  // neon gets 18 / 2 = 9 outside and 8 inside, while sand's 7 / 2 = 3 is raised to 5. Compact
  // decoration is centred in height: 145 + 24 - 2 = 167.
  const struct {
    const char* name;
    std::vector<cardShape> got, want;
  } cases[] = {
      {"full neon: accent-mixed 2-unit border, two bars",
       styledCardShapes(18, 111, 404, 117, styleOf("neon"), neon, s, true),
       {box(18, 111, 404, 117, 18, neonBorder), box(20, 113, 400, 113, 16, s),
        box(380, 118, 29, 3, 5, neon.accent), box(397, 123, 12, 2, 4, neon.good)}},
      {"full sand: corner lines",
       styledCardShapes(28, 90, 384, 80, styleOf("sand"), sand, s, true),
       {box(28, 90, 384, 80, 7, sand.line), box(29, 91, 382, 78, 6, s),
        line(399, 99, 385, 99, sand.accent), line(399, 99, 399, 107, sand.accent)}},
      {"full dark: no border, no decoration",
       styledCardShapes(18, 111, 404, 117, styleOf("dark"), dark, s, true),
       {box(18, 111, 404, 117, 17, s)}},
      {"full mint: one pill",
       styledCardShapes(18, 111, 404, 117, styleOf("mint"), mint, s, true),
       {box(18, 111, 404, 117, 27, mint.line), box(19, 112, 402, 115, 26, s),
        box(389, 120, 22, 5, 9, mint.good)}},
      {"compact neon: half radius, hairline border",
       styledCardShapes(226, 145, 196, 48, styleOf("neon"), neon, s, false),
       {box(226, 145, 196, 48, 9, neonBorder), box(227, 146, 194, 46, 8, s),
        box(230, 167, 7, 4, 4, neon.accent), box(240, 167, 7, 4, 4, neon.good)}},
      {"compact dark",
       styledCardShapes(18, 90, 196, 48, styleOf("dark"), dark, s, false),
       {box(18, 90, 196, 48, 8, s), box(22, 112, 15, 4, 4, dark.accent)}},
      {"compact sand: radius kept at 5",
       styledCardShapes(18, 310, 196, 49, styleOf("sand"), sand, s, false),
       {box(18, 310, 196, 49, 5, sand.line), box(19, 311, 194, 47, 4, s),
        box(22, 332, 10, 4, 4, sand.accent)}},
      {"inner corner never below 3",
       styledCardShapes(0, 0, 100, 40, {4, 2, 0, 0}, dark, s, true),
       {box(0, 0, 100, 40, 4, dark.line), box(2, 2, 96, 36, 3, s)}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace kestro
