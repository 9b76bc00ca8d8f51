/*
 * Stores the chosen place in the preferences and builds the web addresses where its schedule and
 * group can be looked up.
 */
#include "locations.hpp"

#include "build_config.hpp"
#include "schedule.hpp"

namespace kestro {

bool selectLocation(prefs* record, std::string_view city, std::string_view group) {
  if (record == nullptr || !validLocation(city, group)) return false;
  record->City = city;
  // Keyed by city, so groups saved for other cities stay.
  record->Queues[std::string(city)] = group;
  return true;
}

std::string pageURL(std::string_view cityKey) {
  return "https://" + std::string(build::scheduleServiceHost) + "/" +
         std::string(city(cityKey).path);
}

std::string currentSchedulePage(std::string_view cityKey, std::string_view queue) {
  if (queue.empty()) return pageURL(cityKey);
  // Built from the region, so cities sharing one get the same page for a queue.
  return source(city(cityKey).region, queue);
}

std::string groupCheckPage(std::string_view cityKey) {
  if (cityKey == "ladan")
    return "https://" + std::string(build::chernihivOperatorHost) + "/blackouts";
  return pageURL(cityKey);
}

}  // namespace kestro
