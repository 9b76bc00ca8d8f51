#pragma once
// The panel on show as the shell holds it: the inputs of its description,
// the description itself and the screen reader's tree of it.

#include <vector>

#include "panel_elements.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// The shown panel's keyboard focus and the element under the mouse, as ids
// of its description.
int shownFocus(const shell& s, panelKind kind);
int shownHover(const shell& s, panelKind kind);

std::vector<panelElement> describedPanel(const shell& s, instant now);
std::vector<panelElement> accessiblePanel(const shell& s, instant now);

}  // namespace kestro::win
