#pragma once
// Saved places and changes of the current place.

#include <string_view>

#include "shell_windows.hpp"

namespace kestro::win {

// Carries out a saved-place command; false when `id` is none of them.
bool handleLocationMenu(shell& s, int id);
// Makes settlement row `row` current, with the group remembered for it.
void changeCity(shell& s, int row);
// Makes `group` the current settlement's group.
void changeQueue(shell& s, std::string_view group);
// After any change of place: everything bound to the old place is dropped
// and the new place's cached schedule shows at once.
void reloadLocation(shell& s);

}  // namespace kestro::win
