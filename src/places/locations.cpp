/*
 * Edits the current place and the saved places inside the caller's prefs, and builds the label and
 * web addresses of a settlement. Each edit checks first and leaves the record untouched when it
 * returns false; writing the settings out is left to the caller.
 */
#include "locations.hpp"

#include <algorithm>

#include "build_config.hpp"
#include "schedule.hpp"

namespace kestro {

bool selectLocation(prefs* record, std::string_view city, std::string_view group) {
  if (record == nullptr || !validLocation(city, group)) return false;
  record->City = city;
  record->Queues[std::string(city)] = group;
  return true;
}

bool canSavePlace(const prefs& p, std::string_view queue) {
  if (!validLocation(p.City, queue) || p.Locations.size() >= kMaxLocations) return false;
  // The group comes from the caller, not from p.Queues, and the search compares it together with
  // the city, as a pair.
  const locationPreset current{p.City, std::string(queue)};
  return std::find(p.Locations.begin(), p.Locations.end(), current) == p.Locations.end();
}

bool savePlace(prefs& p, std::string_view queue) {
  if (!canSavePlace(p, queue)) return false;
  p.Locations.push_back({p.City, std::string(queue)});
  return true;
}

bool removePlace(prefs& p, std::size_t i) {
  // Must come before the cast and erase, which is undefined at end(): with three places saved, 2
  // is the last index that passes.
  if (i >= p.Locations.size()) return false;
  p.Locations.erase(p.Locations.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

std::string placeLabel(const locationPreset& place, int lang) {
  return std::string(name(city(place.City), lang)) + "  ·  " + place.Queue;
}

std::string pageURL(std::string_view cityKey) {
  return "https://" + std::string(build::scheduleServiceHost) + "/" +
         std::string(city(cityKey).path);
}

std::string currentSchedulePage(std::string_view cityKey, std::string_view queue) {
  if (queue.empty()) return pageURL(cityKey);
  return source(city(cityKey).region, queue);
}

std::string groupCheckPage(std::string_view cityKey) {
  if (cityKey == "ladan")
    return "https://" + std::string(build::chernihivOperatorHost) + "/blackouts";
  return pageURL(cityKey);
}

}  // namespace kestro
