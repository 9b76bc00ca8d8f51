/*
 * Moves keyboard focus through a two-column grid and maps a design point to a settings field. Both
 * number cells row by row, so even indices are the left column.
 */
#include "settings_panel.hpp"

namespace kestro {

int moveGrid(int focus, int key, int n) {
  if (n < 1) return -1;
  if (focus < 0) {
    if (key == kKeyTab || key == kKeyRight || key == kKeyDown) return 0;
    if (key == kKeyLeft || key == kKeyUp) return n - 1;
    return focus;
  }
  switch (key) {
    case kKeyTab:
      // Tab wraps from the last cell to the first, while the arrow keys stop at the edges.
      return (focus + 1) % n;
    case kKeyLeft:
      return focus - focus % 2;
    case kKeyRight:
      // The last cell of an odd count has no right neighbour.
      return (focus | 1) < n ? (focus | 1) : focus;
    case kKeyUp:
      return focus >= 2 ? focus - 2 : focus;
    case kKeyDown:
      return focus + 2 < n ? focus + 2 : focus;
    default:
      return focus;
  }
}

int settingsMove(int focus, int key) {
  return moveGrid(focus, key, kSettingsFieldCount);
}

int hitSettingsField(int x, int y) {
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    // Field 3 covers x 225 to 411 and y 190 to 234; a point in a gap between fields gives −1.
    const int left = 28 + 197 * (i % 2);
    const int top = 105 + 85 * (i / 2);
    if (left <= x && x < left + 187 && top <= y && y < top + 45) return i;
  }
  return -1;
}

}  // namespace kestro
