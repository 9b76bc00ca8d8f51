#pragma once
// The look of a theme beyond its colours: card corners, border, decoration
// motif and the accent tint of the card surface, and the shapes a themed card
// is drawn from.

#include <cstdint>
#include <string_view>
#include <vector>

#include "themes.hpp"

namespace kestro {

struct themeStyle {
  int radius = 17;  // card corner, design units
  int border = 0;   // design units, 0 for none
  int motif = 0;    // decoration kind 0..8
  int tint = 0;     // percent of accent mixed into the card surface
  friend bool operator==(const themeStyle&, const themeStyle&) = default;
};

themeStyle styleOf(std::string_view key);

// The card colour with the strongest tint up to style.tint that keeps every
// foreground colour at a contrast of 4.5 or more; the plain card colour otherwise.
std::uint32_t styleSurface(const themeStyle& style, const palette& p);

// One shape of a themed card in design units: a rounded box (x, y, w, h,
// radius) or a line from (x, y) to (x2, y2).
struct cardShape {
  enum class kind { box, line } shape = kind::box;
  int x = 0, y = 0, w = 0, h = 0, radius = 0;
  int x2 = 0, y2 = 0;
  std::uint32_t color = 0;
  friend bool operator==(const cardShape&, const cardShape&) = default;
};

// Everything a themed card at (x, y, w, h) is painted with, in order: border
// and surface, then the decoration — the full motif in the top-right corner
// of a full card, the small motif at the left of a compact one.
std::vector<cardShape> styledCardShapes(int x, int y, int w, int h, const themeStyle& style,
                                        const palette& p, std::uint32_t surface, bool full);

}  // namespace kestro
