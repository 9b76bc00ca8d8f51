#pragma once
// The settings panel's fields and the keyboard focus of the two-column grids
// (settings fields, theme cards, groups).

namespace kestro {

inline constexpr int kSettingsFieldCount = 8;

// Virtual-key codes the grids move on.
inline constexpr int kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// The focus after `key` in a grid of n cells, cell i in column i mod 2 and
// row i div 2; focus −1 means none yet.
int moveGrid(int focus, int key, int n);
int settingsMove(int focus, int key);
// The settings field under design point (x, y), or −1.
int hitSettingsField(int x, int y);

}  // namespace kestro
