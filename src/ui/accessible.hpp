#pragma once
// What a screen reader is told about the panel on show: its elements in
// reading order, each with a role, a name, states and its place in design
// units, built from the same inputs the paint draws from. And the order in
// which Tab moves the keyboard focus through the main panel.

#include <string>
#include <string_view>
#include <vector>

#include "cadence.hpp"
#include "display.hpp"
#include "incidents.hpp"
#include "panels.hpp"
#include "power_log.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"
#include "time.hpp"

namespace kestro {

enum class accRole { staticText, pushButton, menuButton, pageTab, list, listItem, link };

enum accState : unsigned {
  kAccFocusable = 1,
  kAccFocused = 2,
  kAccSelectable = 4,
  kAccSelected = 8,
  kAccUnavailable = 16,
};

// No focus value: the element cannot take the keyboard focus.
inline constexpr int kNoFocusId = -1000;

struct accElement {
  accRole role = accRole::staticText;
  std::string name;
  unsigned states = 0;
  field rect;
  // The shown panel's focus value that stands for this element (a main-panel
  // field id, or a covering panel's cell), or kNoFocusId.
  int focusId = kNoFocusId;
  // Its default action is what a click at the centre of `rect` does.
  bool clickable = false;
  friend bool operator==(const accElement&, const accElement&) = default;
};

// Everything the paint of a panel reads.
struct accessibleInputs {
  shownPanel panel;
  int lang = 0;
  instant now;
  const prefs& settings;
  std::string_view group;  // the current place's group, "" for none
  const scheduleState& schedule;
  const incidentState& incidents;
  startupShown startup = startupShown::notRegistered;
  // The shown panel's keyboard focus: a main-panel field id (0 none) or a
  // covering panel's cell (−1 none).
  int focus = 0;
  // The battery line while on battery, and the power log; null for none.
  const batteryView* battery = nullptr;
  const powerLog* log = nullptr;
};

std::vector<accElement> accessibleTree(const accessibleInputs& in);

// The element under design point (x, y): the smallest that holds it, so that
// a list item wins over its list; −1 for none.
int accessibleHit(const std::vector<accElement>& tree, int x, int y);
// The element whose focusId is `focus`, or −1.
int accessibleFocused(const std::vector<accElement>& tree, int focus);

// "text", "pushbutton", "menubutton", "pagetab", "list", "listitem", "link".
std::string_view accRoleName(accRole role);
// "focusable", "focused", "selectable", "selected", "unavailable", in that order.
std::vector<std::string_view> accStateNames(unsigned states);

// What the default action of a clickable element is called, as Windows' own
// controls call theirs ("Press", "Open", "Switch", "Select", "Jump"); "" for none.
std::string_view accDefaultAction(const accElement& e, int lang);

// The main panel's controls in reading order on tab `tab` with `noticeCount`
// incident cards.
std::vector<int> mainFocusOrder(int tab, int noticeCount);
// The focus after Tab (or Shift+Tab when `back`), wrapping; from no focus
// (0), or one that is not on the tab, Tab starts at the first control and
// Shift+Tab at the last.
int mainFocusMove(int focus, bool back, int tab, int noticeCount);

}  // namespace kestro
