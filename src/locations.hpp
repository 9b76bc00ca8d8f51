#pragma once
// Saved places: settlement-and-group pairs the user keeps for quick switching.

#include <string_view>

#include "settings.hpp"

namespace kestro {

// Makes the place current in the record (City and its Queues entry); false
// and no change for a null record or an invalid place.
bool selectLocation(prefs* record, std::string_view city, std::string_view group);

}  // namespace kestro
