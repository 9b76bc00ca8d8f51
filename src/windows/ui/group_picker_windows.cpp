/*
 * Keeps the picker's open flag, focus and hover in the shell, and turns a chosen field into a
 * group change or a page opened.
 */
#include "group_picker_windows.hpp"

#include <cstdint>
#include <string>

#include "hover_windows.hpp"
#include "locations_windows.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

void openGroupPicker(shell& s) {
  s.groupPickerOpen = true;
  s.groupFocus = groupIndex(s.app.currentQueue);
  s.groupHover = -1;
  s.navHover = 0;
  redrawSettings(s);
}

// Leaves the redraw to the caller, as activateGroup does; groupFocus stays until the next opening
// sets it.
void closeGroupPicker(shell& s) {
  s.groupPickerOpen = false;
  s.groupHover = -1;
  s.navHover = 0;
}

void activateGroup(shell& s, int i) {
  if (i >= 0 && i < kGroupCount) {
    closeGroupPicker(s);
    redrawSettings(s);
    changeQueue(s, groupList[static_cast<std::size_t>(i)]);
  } else if (i == kGroupLink) {
    openURL(s, groupLinkPage(s.app.appPrefs.City));
  }
}

}  // namespace kestro::win
