#pragma once
// The group picker that covers the panel.

#include "group_picker.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// Opens with the current group focused (none when no group is chosen).
void openGroupPicker(shell& s);
void closeGroupPicker(shell& s);
// Carries out field i: a group is chosen and the picker closes; the link
// opens its page and the picker stays. Any other index does nothing.
void activateGroup(shell& s, int i);

}  // namespace kestro::win
