/*
 * Gives each theme key its card shape and turns that into a list of boxes and lines to paint. A
 * caller looks the style up with styleOf, gets a surface colour from styleSurface, and passes both
 * to styledCardShapes, which adds the border, the surface and one motif. Later shapes cover
 * earlier ones, so the order of the list matters. Nothing is kept between calls.
 */
#include "theme_style.hpp"

#include <algorithm>
#include <array>

#include "hover.hpp"

namespace kestro {

namespace {

// The style's numbers are in the order radius, border, motif, tint: "ice" has corner 9, border 1,
// motif 7 and at most 8 percent of accent.
struct keyedStyle {
  std::string_view key;
  themeStyle style;
};

constexpr std::array<keyedStyle, 10> kStyles{{
    {"ice", {9, 1, 7, 8}},
    {"oled", {10, 1, 0, 0}},
    {"sand", {7, 1, 6, 5}},
    {"wine", {22, 1, 5, 13}},
    {"mint", {27, 1, 8, 9}},
    {"neon", {18, 2, 3, 15}},
    {"amber", {9, 2, 1, 9}},
    {"light", {16, 1, 0, 0}},
    {"ocean", {25, 1, 2, 22}},
    {"forest", {15, 1, 4, 13}},
}};

// WCAG AA for normal text.
constexpr double kReadableContrast = 4.5;

// One colour below the limit is enough to refuse the surface. The faint colour is not among those
// tested.
bool keepsForegroundReadable(std::uint32_t surface, const palette& p) {
  for (const std::uint32_t fg : {p.text, p.subtext, p.outage, p.accent, p.good, p.possible}) {
    if (contrast(surface, fg) < kReadableContrast) return false;
  }
  return true;
}

cardShape box(int x, int y, int w, int h, int radius, std::uint32_t color) {
  return {cardShape::kind::box, x, y, w, h, radius, 0, 0, color};
}

cardShape line(int x1, int y1, int x2, int y2, std::uint32_t color) {
  return {cardShape::kind::line, x1, y1, 0, 0, 0, x2, y2, color};
}

// The decoration in the top-right corner of a full card whose right edge is r.
void fullMotif(std::vector<cardShape>& shapes, int motif, int r, int y, const palette& p) {
  // Offsets count back from the right edge, so the motif keeps its place at any card width. With r
  // = 214, motif 1 runs from x 180 to 202 and ends 12 short of the edge. Motif 0 draws nothing.
  switch (motif) {
    case 1:
      shapes.push_back(box(r - 34, y + 8, 22, 3, 3, p.accent));
      break;
    case 2:
      shapes.push_back(box(r - 39, y + 8, 26, 3, 8, p.accent));
      shapes.push_back(box(r - 31, y + 13, 18, 2, 8, p.good));
      break;
    case 3:
      shapes.push_back(box(r - 42, y + 7, 29, 3, 5, p.accent));
      shapes.push_back(box(r - 25, y + 12, 12, 2, 4, p.good));
      break;
    case 4:
      shapes.push_back(box(r - 30, y + 9, 6, 4, 7, p.accent));
      shapes.push_back(box(r - 22, y + 8, 5, 5, 7, p.good));
      break;
    case 5:
      shapes.push_back(box(r - 37, y + 8, 22, 4, 8, p.accent));
      shapes.push_back(box(r - 42, y + 8, 3, 4, 5, p.accent));
      break;
    case 6:
      shapes.push_back(line(r - 13, y + 9, r - 27, y + 9, p.accent));
      shapes.push_back(line(r - 13, y + 9, r - 13, y + 17, p.accent));
      break;
    case 7:
      shapes.push_back(line(r - 14, y + 8, r - 26, y + 8, p.accent));
      shapes.push_back(line(r - 14, y + 8, r - 14, y + 16, p.accent));
      break;
    case 8:
      shapes.push_back(box(r - 33, y + 9, 22, 5, 9, p.good));
      break;
    default:
      break;
  }
}

// The small decoration at the left of a compact card.
void miniMotif(std::vector<cardShape>& shapes, int x, int y, int h, int motif, const palette& p) {
  // Centres a bar 4 high: with h = 18 it starts 7 below the top and leaves 7 under it.
  const int cy = y + h / 2 - 2;
  switch (motif) {
    case 2:
    case 3:
    case 4:
      shapes.push_back(box(x + 4, cy, 7, 4, 4, p.accent));
      shapes.push_back(box(x + 14, cy, 7, 4, 4, p.good));
      break;
    case 6:
    case 7:
      shapes.push_back(box(x + 4, cy, 10, 4, 4, p.accent));
      break;
    // Motifs 0, 1, 5 and 8 end here, so a compact card has a bar even when the full card of its
    // theme has no decoration.
    default:
      shapes.push_back(box(x + 4, cy, 15, 4, 4, p.accent));
      break;
  }
}

}  // namespace

// "dark" and "system" have no row and get the defaults of themeStyle: corner 17, no border, no
// motif and no tint.
themeStyle styleOf(std::string_view key) {
  for (const auto& entry : kStyles) {
    if (entry.key == key) return entry.style;
  }
  return {};
}

// Counts down from the full tint, so the first readable blend is also the strongest. A tint of 0
// skips the loop, and the plain card colour is returned without a contrast test.
std::uint32_t styleSurface(const themeStyle& style, const palette& p) {
  for (int n = style.tint; n >= 1; --n) {
    const std::uint32_t tinted = blendHover(p.card, p.accent, n);
    if (keepsForegroundReadable(tinted, p)) return tinted;
  }
  return p.card;
}

std::vector<cardShape> styledCardShapes(int x, int y, int w, int h, const themeStyle& style,
                                        const palette& p, std::uint32_t surface, bool full) {
  const std::uint32_t borderColor = style.motif == 3 ? blendHover(p.line, p.accent, 67) : p.line;
  // A compact card halves the corner but keeps it visibly round, and draws at
  // most a hairline border.
  const int r = full ? style.radius : std::max(style.radius / 2, 5);
  const int b = full ? style.border : std::min(style.border, 1);
  std::vector<cardShape> shapes;
  // The border is a filled box with the surface laid over it, inset by b on each side. The inner
  // corner shrinks by b to follow the outer one, but not below 3.
  if (b > 0) {
    shapes.push_back(box(x, y, w, h, r, borderColor));
    shapes.push_back(box(x + b, y + b, w - 2 * b, h - 2 * b, std::max(r - b, 3), surface));
  } else {
    shapes.push_back(box(x, y, w, h, r, surface));
  }
  if (full) {
    fullMotif(shapes, style.motif, x + w, y, p);
  } else {
    miniMotif(shapes, x, y, h, style.motif, p);
  }
  return shapes;
}

}  // namespace kestro
