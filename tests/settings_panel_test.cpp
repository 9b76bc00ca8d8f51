/*
 * Pins down keyboard movement and mouse hit-testing for the settings panel with tables of cases.
 * Together they describe a two-column grid numbered row by row.
 */
#include "settings_panel.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

TEST(SettingsPanel, MoveGrid) {
  const struct {
    int focus, key, n, want;
  } cases[] = {
      // No focus yet: forward keys start at the first cell, backward keys at the last.
      {-1, kKeyTab, 12, 0},    {-1, kKeyRight, 12, 0},
      {-1, kKeyDown, 8, 0},    {-1, kKeyLeft, 12, 11},
      {-1, kKeyUp, 8, 7},      {-1, kKeyEnter, 8, -1},
      {3, kKeyTab, 8, 4},      {7, kKeyTab, 8, 0},
      {11, kKeyTab, 12, 0},    {5, kKeyLeft, 8, 4},
      {4, kKeyLeft, 8, 4},     {4, kKeyRight, 8, 5},
      {5, kKeyRight, 8, 5},    {1, kKeyUp, 8, 1},
      {3, kKeyUp, 8, 1},       {2, kKeyUp, 12, 0},
      {5, kKeyDown, 8, 7},     {6, kKeyDown, 8, 6},
      {9, kKeyDown, 12, 11},   {10, kKeyDown, 12, 10},
      {10, kKeyRight, 11, 10},  // an odd last cell has nothing to its right
      {4, kKeyEscape, 8, 4},   {4, kKeySpace, 8, 4},
      {0, kKeyTab, 0, -1},
  };
  // Left, Right, Up and Down stop at the edges, while Tab wraps: with 8 cells, Down from 6 stays
  // at 6 and Tab from 7 goes to 0.
  for (const auto& c : cases) {
    EXPECT_EQ(moveGrid(c.focus, c.key, c.n), c.want)
        << "focus " << c.focus << " key " << c.key << " n " << c.n;
  }
  // The result 7 fixes the settings grid at eight cells.
  EXPECT_EQ(settingsMove(-1, kKeyUp), 7);
  EXPECT_EQ(settingsMove(6, kKeyDown), 6);
}

TEST(SettingsPanel, HitSettingsField) {
  const struct {
    int x, y, want;
  } cases[] = {
      {28, 105, 0},  {214, 149, 0},  {215, 105, -1}, {224, 105, -1}, {225, 105, 1},
      {411, 149, 1}, {412, 105, -1}, {27, 105, -1},  {28, 104, -1},  {28, 150, -1},
      {28, 189, -1}, {28, 190, 2},   {225, 360, 7},  {411, 404, 7},  {411, 405, -1},
  };
  // Right and bottom edges are exclusive: field 0 covers x 28 to 214 and y 105 to 149. Rows repeat
  // every 85, so field 7 starts at 105 + 3 * 85 = 360.
  for (const auto& c : cases) EXPECT_EQ(hitSettingsField(c.x, c.y), c.want) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace kestro
