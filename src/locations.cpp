#include "locations.hpp"

#include <algorithm>

namespace kestro {

bool validLocation(std::string_view city, std::string_view group) {
  return lookup(city).found && isQueue(group);
}

std::vector<locationPreset> cleanLocations(const std::vector<locationPreset>& places) {
  std::vector<locationPreset> kept;
  for (const auto& place : places) {
    if (kept.size() == kMaxLocations) break;
    if (validLocation(place.City, place.Queue) && std::ranges::find(kept, place) == kept.end()) {
      kept.push_back(place);
    }
  }
  return kept;
}

bool selectLocation(prefs* record, std::string_view city, std::string_view group) {
  if (record == nullptr || !validLocation(city, group)) return false;
  record->City = city;
  record->Queues[std::string(city)] = group;
  return true;
}

}  // namespace kestro
