#pragma once
// Button backgrounds shared by every panel, and the back and close buttons
// of the panels that cover the main one.

#include <cstdint>

#include "hover.hpp"
#include "rounded_windows.hpp"

namespace kestro::win {

// A fill of all ones: the button has no background unless hovered or selected.
inline constexpr std::uint32_t kNoFill = 0xFFFFFFFF;

// The colours a button's labels are drawn in: a hovered button's three are
// the contrast colour of its hover fill.
struct buttonColors {
  std::uint32_t first = 0, second = 0, third = 0;
};

buttonColors panelButton(canvas& c, const palette& p, const field& f, int radius,
                         std::uint32_t fill, bool hovered, bool selected);

// `navHover`: kFieldBack or kFieldClose while the mouse is over that button.
void paintPanelNav(canvas& c, const palette& p, int navHover);

// A day's track under the outages, the timeline's or a row of the week view.
// High contrast gives it the window's colour, so it is outlined in the line
// colour, one unit outside the track.
void paintTrack(canvas& c, const palette& p, bool highContrast, const field& f, int radius,
                std::uint32_t fill);

// An outage on a track. In high contrast a possible one is an outline, so it
// differs from a definite one by more than colour.
void paintOutage(canvas& c, const palette& p, bool highContrast, const field& f, int radius,
                 bool possible);

}  // namespace kestro::win
