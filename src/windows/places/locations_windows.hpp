#pragma once
// Saved places and changes of the current place.

#include <cstddef>
#include <string_view>

#include "shell_windows.hpp"

namespace kestro::win {

// The saved-place commands: save the current place; make saved place i
// current; remove it after asking. An index past the list does nothing.
void saveCurrentPlace(shell& s);
void chooseSavedPlace(shell& s, std::size_t i);
void removeSavedPlace(shell& s, std::size_t i);
// Makes settlement row `row` current, with the group remembered for it.
void changeCity(shell& s, int row);
// Makes `group` the current settlement's group.
void changeQueue(shell& s, std::string_view group);
// After any change of place: everything bound to the old place is dropped
// and the new place's cached schedule shows at once.
void reloadLocation(shell& s);

}  // namespace kestro::win
