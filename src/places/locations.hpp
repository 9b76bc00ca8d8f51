#pragma once
// Saved places: settlement-and-group pairs the user keeps for quick switching.

#include <cstddef>
#include <string>
#include <string_view>

#include "settings.hpp"

namespace kestro {

// Makes the place current in the record (City and its Queues entry); false
// and no change for a null record or an invalid place.
bool selectLocation(prefs* record, std::string_view city, std::string_view group);

// The current place can join the saved places: it is valid, not saved yet,
// and fewer than twelve are saved.
bool canSavePlace(const prefs& p, std::string_view queue);
// Saves the current place when it can; false when it did not.
bool savePlace(prefs& p, std::string_view queue);
// Removes saved place i, keeping the others in order; false for no such place.
bool removePlace(prefs& p, std::size_t i);
// "Ладан  ·  3.1": the place in the saved-places menu.
std::string placeLabel(const locationPreset& place, int lang);

// The settlement's page on the schedule service, for the stored key
// (the first settlement for an unknown one).
std::string pageURL(std::string_view cityKey);
// The group page when a group is chosen, else the settlement page.
std::string currentSchedulePage(std::string_view cityKey, std::string_view queue);
// Where to find out one's group: Ladan's operator lists it on its outage
// page; everywhere else the settlement page does.
std::string groupCheckPage(std::string_view cityKey);

}  // namespace kestro
