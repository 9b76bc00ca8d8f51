#pragma once
// The look in Windows' high-contrast mode: the user's system colours in
// place of any theme, every text kept readable, and outages told apart from
// possible ones by their outline as well as their colour.

#include <cstdint>

#include "theme_style.hpp"
#include "themes.hpp"

namespace kestro {

// GetSysColor's answers, as 0xRRGGBB.
struct systemColors {
  std::uint32_t window = 0xFFFFFF;      // COLOR_WINDOW
  std::uint32_t windowText = 0x000000;  // COLOR_WINDOWTEXT
  std::uint32_t highlight = 0x0078D7;   // COLOR_HIGHLIGHT
  std::uint32_t highlightText = 0xFFFFFF;
  std::uint32_t hotLight = 0x0066CC;  // COLOR_HOTLIGHT: links
  std::uint32_t grayText = 0x6D6D6D;  // COLOR_GRAYTEXT: what is unavailable
};

// The contrast every text and mark keeps against the panel.
inline constexpr double kMinimumContrast = 4.5;

// The panel in system colours: window and window text for the body and its
// texts, hot-tracking for links and rings, highlight for power on and for
// possible outages, gray text for the muted status. A colour that would fall
// below kMinimumContrast on the window colour gives way to the window text
// (and that, in a scheme too faint for it, to black or white).
palette highContrastPalette(const systemColors& sys);

// Plain cards with a border, as Windows draws its controls in this mode.
inline constexpr themeStyle kHighContrastStyle{17, 2, 0, 0};

}  // namespace kestro
