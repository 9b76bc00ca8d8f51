#pragma once
// What a screen reader is told about the panel on show: the elements of its
// description that mean something, in reading order, each with a role, a
// name, states and its place in design units.

#include <string>
#include <string_view>
#include <vector>

#include "panel_elements.hpp"

namespace kestro {

// The panel's elements without the drawings: those with a role.
std::vector<panelElement> accessibleTree(const panelInputs& in);

// The element under design point (x, y): the smallest that holds it, so that
// a list item wins over its list; −1 for none.
int accessibleHit(const std::vector<panelElement>& tree, int x, int y);
// The element whose id is `focus`, or −1.
int accessibleFocused(const std::vector<panelElement>& tree, int focus);

// "text", "pushbutton", "menubutton", "pagetab", "list", "listitem", "link".
std::string_view accRoleName(accRole role);
// "focusable", "focused", "selectable", "selected", "unavailable", in that order.
std::vector<std::string_view> accStateNames(unsigned states);

// What the default action of a clickable element is called, as Windows' own
// controls call theirs ("Press", "Open", "Switch", "Select", "Jump"); "" for none.
std::string_view accDefaultAction(const panelElement& e, int lang);

}  // namespace kestro
