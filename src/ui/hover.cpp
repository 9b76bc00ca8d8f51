/*
 * Mixes colours component by component and measures them by luminance; contrast and the choice of
 * black or white button text both rest on that measure, so a change to it moves both.
 */
#include "hover.hpp"

#include <algorithm>
#include <cmath>

namespace kestro {

std::uint32_t blendHover(std::uint32_t a, std::uint32_t b, int percent) {
  const auto p = static_cast<std::uint32_t>(std::clamp(percent, 0, 100));
  std::uint32_t mixed = 0;
  for (const int shift : {0, 8, 16}) {
    const std::uint32_t ca = (a >> shift) & 0xFF;
    const std::uint32_t cb = (b >> shift) & 0xFF;
    // Adding 50 before the division rounds half up: 0 and 255 mixed at 50 % give (12750 + 50) /
    // 100 = 128.
    mixed |= (((100 - p) * ca + p * cb + 50) / 100) << shift;
  }
  return mixed;
}

double hoverLuminance(std::uint32_t color) {
  const auto linear = [](std::uint32_t component) {
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((color >> 16) & 0xFF) + 0.7152 * linear((color >> 8) & 0xFF) +
         0.0722 * linear(color & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = hoverLuminance(a);
  const double lb = hoverLuminance(b);
  // With the lighter colour on top, the order of the arguments does not matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

hoverPaint hoverColors(const palette& p) {
  const std::uint32_t fill = blendHover(p.card, p.accent, 78);
  // 0.179 is where black and white text have equal contrast on the fill.
  if (hoverLuminance(fill) > 0.179) return {fill, blendHover(p.accent, 0xFFFFFF, 25), 0x000000};
  return {fill, blendHover(p.accent, 0x000000, 25), 0xFFFFFF};
}

}  // namespace kestro
