#include "theme_style_windows.hpp"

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
  const bool light = key == "system" && systemLight();
  theme.activePalette = themePalette(key, light);
  theme.activeStyle = styleOf(key);
  theme.surfaceColor = styleSurface(theme.activeStyle, theme.activePalette);
}

void styledCard(canvas& c, int x, int y, int w, int h, const themeStyle& style, const palette& p,
                std::uint32_t surface, bool full) {
  for (const cardShape& s : styledCardShapes(x, y, w, h, style, p, surface, full)) {
    if (s.shape == cardShape::kind::line) {
      c.ln(s.x, s.y, s.x2, s.y2, s.color);
    } else {
      c.box(s.x, s.y, s.w, s.h, s.radius, s.color);
    }
  }
}

}  // namespace kestro::win
