#include "high_contrast.hpp"

#include <gtest/gtest.h>

#include "hover.hpp"

namespace kestro {
namespace {

TEST(HighContrast, EveryMarkIsReadableOnTheSystemWindowColour) {
  struct scheme {
    const char* name;
    systemColors sys;
    std::uint32_t accent, possible;  // what links and possible outages come out as
  };
  const scheme cases[] = {
      // Windows' own schemes: window, text, highlight, highlight text, hot-tracking, gray.
      {"Black", {0x000000, 0xFFFFFF, 0x1AEBFF, 0x000000, 0xFFFF00, 0x3FF23F}, 0xFFFF00, 0x1AEBFF},
      {"White", {0xFFFFFF, 0x000000, 0x37006E, 0xFFFFFF, 0x00009F, 0x600000}, 0x00009F, 0x37006E},
      {"Aquatic", {0x202020, 0xFFFFFF, 0x8EE3F0, 0x263B50, 0x75E9FC, 0xA6A6A6}, 0x75E9FC, 0x8EE3F0},
      // Wine's defaults, which the Wine scenarios show.
      {"Wine", {0xFFFFFF, 0x000000, 0x0A246A, 0xFFFFFF, 0x0000FF, 0x808080}, 0x0000FF, 0x0A246A},
      // A scheme whose colours are all too faint: black or white takes over.
      {"faint", {0x808080, 0x909090, 0x888888, 0x000000, 0x7F7F7F, 0x858585}, 0x000000, 0x000000},
  };
  for (const scheme& c : cases) {
    SCOPED_TRACE(c.name);
    const palette p = highContrastPalette(c.sys);
    EXPECT_EQ(p.background, c.sys.window);
    EXPECT_EQ(p.card, c.sys.window);
    EXPECT_EQ(p.accent, c.accent);
    EXPECT_EQ(p.possible, c.possible);
    for (const std::uint32_t mark :
         {p.line, p.text, p.subtext, p.faint, p.outage, p.accent, p.good, p.possible}) {
      EXPECT_GE(contrast(mark, p.background), kMinimumContrast) << std::hex << mark;
    }
    // The hover fill keeps its text readable as well.
    const hoverPaint h = hoverColors(p);
    EXPECT_GE(contrast(h.text, h.fill), kMinimumContrast);
  }
}

TEST(HighContrast, OutagesAndPossibleOutagesDifferInColourWhereTheSchemeAllows) {
  const palette black = highContrastPalette({0x000000, 0xFFFFFF, 0x1AEBFF, 0, 0xFFFF00, 0x3FF23F});
  EXPECT_NE(black.outage, black.possible);
  EXPECT_EQ(black.outage, 0xFFFFFFu);
}

}  // namespace
}  // namespace kestro
