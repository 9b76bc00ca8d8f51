#pragma once
// Draws a panel from its description: each element's marks in turn, in the
// colours of the theme in force.

#include <vector>

#include "panel_elements.hpp"
#include "rounded_windows.hpp"
#include "theme_style_windows.hpp"

namespace kestro::win {

void paintElements(canvas& c, const themeState& theme, const std::vector<panelElement>& list);

}  // namespace kestro::win
