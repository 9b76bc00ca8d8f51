#pragma once
// The panel on show, described: the one list the paint, hit testing, hover,
// the keyboard and the screen reader's tree are all read from.

#include <vector>

#include "panel_elements.hpp"

namespace kestro {

std::vector<panelElement> describePanel(const panelInputs& in);

}  // namespace kestro
