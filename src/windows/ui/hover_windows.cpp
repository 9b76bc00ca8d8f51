/*
 * Paints the buttons, tracks and outages that panels share, in palette colours and the panel's own
 * units. panelButton draws a background and returns the label colours, so it has to run before the
 * labels are drawn over it, as paintPanelNav does.
 */
#include "hover_windows.hpp"
#include "main_panel.hpp"

#include <algorithm>

namespace kestro::win {

buttonColors panelButton(canvas& c, const palette& p, const field& f, int radius,
                         std::uint32_t fill, bool hovered, bool selected) {
  // The inner corner follows the 2-unit ring, 13 giving 11, but never drops below 2.
  const int inner = std::max(radius - 2, 2);
  // Hover wins over selection: a selected button under the mouse loses its accent ring.
  if (hovered) {
    const hoverPaint h = hoverColors(p);
    c.outlined(f, radius, 2, h.ring, inner, h.fill);
    return {h.text, h.text, h.text};
  }
  if (selected) {
    c.outlined(f, radius, 2, p.accent, inner, fill);
  } else if (fill != kNoFill && p.card == p.background) {
    // Cards in the background colour (high contrast's) leave a button no
    // edge: outline it, as Windows draws its buttons in that mode.
    c.outlined(f, radius, 1, p.line, inner, fill);
  } else if (fill != kNoFill) {
    c.box(f.x, f.y, f.w, f.h, radius, fill);
  }
  return {p.text, p.subtext, p.accent};
}

void paintPanelNav(canvas& c, const palette& p, int navHover) {
  const buttonColors back =
      panelButton(c, p, kNavBack, 13, p.selectedFill, navHover == kFieldBack, false);
  const buttonColors close =
      panelButton(c, p, kNavClose, 13, p.card, navHover == kFieldClose, false);
  c.txt("‹", 18, 21, 41, 22, back.third, true, kCentre);
  c.txt("×", 385, 22, 36, 21, close.second, false, kCentre);
}

void paintTrack(canvas& c, const palette& p, bool highContrast, const field& f, int radius,
                std::uint32_t fill) {
  // A track 6 units high gets an outline 8 high, so its own area keeps its full size.
  if (highContrast) {
    c.outlined({f.x - 1, f.y - 1, f.w + 2, f.h + 2}, radius + 1, 1, p.line, radius, fill);
  } else {
    c.box(f.x, f.y, f.w, f.h, radius, fill);
  }
}

void paintOutage(canvas& c, const palette& p, bool highContrast, const field& f, int radius,
                 bool possible) {
  // Possible outages of 4 units or less either way are filled solid, having no room for an
  // outline.
  if (possible && highContrast && f.w > 4 && f.h > 4) {
    // A thin track's outline is thinner, or nothing would be left inside.
    const int ring = f.h < 8 ? 1 : 2;
    c.outlined(f, radius, ring, p.possible, std::max(radius - ring, 1), p.background);
  } else {
    c.box(f.x, f.y, f.w, f.h, radius, possible ? p.possible : p.outage);
  }
}

}  // namespace kestro::win
