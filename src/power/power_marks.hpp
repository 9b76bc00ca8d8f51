#pragma once
// How an outage the PC saw is drawn on a day's track, in the main panel's
// strip and in the week view alike.

#include <vector>

#include "panel_elements.hpp"
#include "power_log.hpp"

namespace kestro {

// One outage part on a track from x0, `width` units for the day, `color`;
// the ends that are not exact are drawn faded.
std::vector<mark> outagePartMarks(const outagePart& part, instant dayStart, int x0, int width,
                                  int y, int h, ink color);

// The hours "00 06 12 18 24" under a day's track, the first label at x0 and
// the last `span` units to its right.
std::vector<mark> hourMarks(int x0, int span, int y, int size, ink color);

}  // namespace kestro
