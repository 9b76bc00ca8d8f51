#pragma once
// Colour arithmetic of the panels (blending, WCAG luminance and the hover
// colours of buttons) and the places the covering panels share.

#include <cstdint>

#include "themes.hpp"

namespace kestro {

// `percent` % of b mixed into a, rounded half up per component; bits 24..31 clear.
std::uint32_t blendHover(std::uint32_t a, std::uint32_t b, int percent);
// WCAG 2 relative luminance, 0 for black to 1 for white.
double hoverLuminance(std::uint32_t color);
// WCAG 2 contrast ratio, 1 to 21.
double contrast(std::uint32_t a, std::uint32_t b);

struct hoverPaint {
  std::uint32_t fill = 0, ring = 0, text = 0;
  friend bool operator==(const hoverPaint&, const hoverPaint&) = default;
};
hoverPaint hoverColors(const palette& p);

// The covering panels' title line.
inline constexpr textSpot kPanelTitleSpot{68, 15, 295, 24};

// Back and close buttons of the group picker (and the hover test of every sub-panel).
inline constexpr field kNavBack{18, 17, 41, 39};
inline constexpr field kNavClose{385, 18, 36, 37};
// The settings panel's and the theme picker's back and close areas.
inline constexpr field kSettingsBack{18, 17, 42, 39};
inline constexpr field kSettingsClose{385, 18, 36, 37};

}  // namespace kestro
