#pragma once
// Saved places: settlement-and-group pairs the user keeps for quick switching.

#include <string_view>
#include <vector>

#include "settings.hpp"

namespace kestro {

inline constexpr std::size_t kMaxLocations = 12;

// The settlement is in the table and the group is one of the twelve.
bool validLocation(std::string_view city, std::string_view group);
// The valid places in input order, each only at its first occurrence, at most 12.
std::vector<locationPreset> cleanLocations(const std::vector<locationPreset>& places);
// Makes the place current in the record (City and its Queues entry); false
// and no change for a null record or an invalid place.
bool selectLocation(prefs* record, std::string_view city, std::string_view group);

}  // namespace kestro
