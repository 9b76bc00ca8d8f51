#pragma once
// Saved places and changes of the current place.

#include "shell_windows.hpp"

namespace kestro::win {

// Carries out a saved-place command; false when `id` is none of them.
bool handleLocationMenu(shell& s, int id);
// Makes settlement row `row` current.
void changeCity(shell& s, int row);

}  // namespace kestro::win
