/*
 * Turns a theme key into the palette, style and surface colour held in themeState, and draws cards
 * from a list of shapes. The card drawing takes its colours as arguments, so it can show a theme
 * other than the one in force.
 */
#include "theme_style_windows.hpp"

#include <cstddef>
#include <vector>

#include "contrast_windows.hpp"
#include "startup_windows.hpp"

namespace kestro::win {

void applyTheme(themeState& theme, std::string_view key) {
  theme.highContrast = highContrastOn();
  if (theme.highContrast) {
    theme.activePalette = highContrastPalette(systemColorsNow());
    theme.activeStyle = kHighContrastStyle;
    theme.surfaceColor = theme.activePalette.card;
    return;
  }
  // Windows is asked for its light mode only when the key is "system".
  const bool light = key == "system" && systemLight();
  theme.activePalette = themePalette(key, light);
  theme.activeStyle = styleOf(key);
  theme.surfaceColor = styleSurface(theme.activeStyle, theme.activePalette);
}

void styledCard(canvas& c, int x, int y, int w, int h, const themeStyle& style, const palette& p,
                std::uint32_t surface, bool full) {
  const std::vector<cardShape> shapes = styledCardShapes(x, y, w, h, style, p, surface, full);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const cardShape& s = shapes[i];
    if (s.shape == cardShape::kind::line) {
      c.ln(s.x, s.y, s.x2, s.y2, s.color);
      continue;
    }
    // A box inset evenly in the one before it is that box's border: drawn as
    // one outline, so the border is as thick on every edge.
    if (i + 1 < shapes.size()) {
      // For example, a 100 × 60 box at 0, 0 followed by a 96 × 56 box at 2, 2 gives b = 2 and one
      // outline; the extra ++i keeps the inner box from being drawn again.
      const cardShape& in = shapes[i + 1];
      const int b = in.x - s.x;
      if (in.shape == cardShape::kind::box && b > 0 && in.y - s.y == b && in.w == s.w - 2 * b &&
          in.h == s.h - 2 * b) {
        c.outlined({s.x, s.y, s.w, s.h}, s.radius, b, s.color, in.radius, in.color);
        ++i;
        continue;
      }
    }
    c.box(s.x, s.y, s.w, s.h, s.radius, s.color);
  }
}

}  // namespace kestro::win
