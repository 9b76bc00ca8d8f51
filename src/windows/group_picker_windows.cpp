#include "group_picker_windows.hpp"

// The picker's fields and drawing arrive with the group picker; until then
// it never opens.

namespace kestro::win {

void openGroupPicker(shell&) {}

void closeGroupPicker(shell& s) {
  s.groupPickerOpen = false;
  s.groupHover = -1;
  s.navHover = 0;
}

void activateGroup(shell&, int) {}
int moveGroup(int focus, int) {
  return focus;
}
int hitGroupField(pixelPoint) {
  return -1;
}
void paintGroupPicker(shell&, canvas&) {}

}  // namespace kestro::win
