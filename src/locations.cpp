#include "locations.hpp"

namespace kestro {

bool selectLocation(prefs* record, std::string_view city, std::string_view group) {
  if (record == nullptr || !validLocation(city, group)) return false;
  record->City = city;
  record->Queues[std::string(city)] = group;
  return true;
}

}  // namespace kestro
