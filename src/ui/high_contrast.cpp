/*
 * Settles the text colour against the window colour first, because readable() hands that same
 * colour out in place of any system colour that is too faint; fills stay the window colour itself.
 */
#include "high_contrast.hpp"

#include "hover.hpp"

namespace kestro {

palette highContrastPalette(const systemColors& sys) {
  const std::uint32_t window = sys.window & 0xFFFFFF;
  std::uint32_t text = sys.windowText & 0xFFFFFF;
  if (contrast(text, window) < kMinimumContrast) {
    text = contrast(0x000000, window) >= contrast(0xFFFFFF, window) ? 0x000000 : 0xFFFFFF;
  }
  const auto readable = [&](std::uint32_t color) {
    color &= 0xFFFFFF;
    return contrast(color, window) >= kMinimumContrast ? color : text;
  };
  palette p;
  p.background = p.card = p.selectedFill = window;
  p.line = p.text = p.subtext = text;
  p.faint = readable(sys.grayText);
  p.outage = text;
  p.accent = readable(sys.hotLight);
  p.good = p.possible = readable(sys.highlight);
  return p;
}

}  // namespace kestro
