/*
 * Carries out the saved-place commands and the changes of settlement and group. A change of place
 * updates the preferences and the live group, saves, and then calls reloadLocation, which sees the
 * new place through the shell.
 */
#include "locations_windows.hpp"

#include "cadence_windows.hpp"
#include "incidents_windows.hpp"
#include "locations.hpp"
#include "notices_windows.hpp"
#include "settings.hpp"
#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

void saveCurrentPlace(shell& s) {
  prefs& p = s.app.appPrefs;
  // When savePlace returns false, nothing is written or repainted.
  if (savePlace(p, s.app.currentQueue)) {
    savePrefs(p);
    invalidate(s);
  }
}

void chooseSavedPlace(shell& s, std::size_t i) {
  prefs& p = s.app.appPrefs;
  if (i >= p.Locations.size()) return;
  // A copy, because selectLocation is given the preferences that own the list.
  const locationPreset place = p.Locations[i];
  const bool current = place.City == p.City && place.Queue == s.app.currentQueue;
  if (!current && selectLocation(&p, place.City, place.Queue)) {
    s.app.currentQueue = place.Queue;
    savePrefs(p);
    reloadLocation(s);
  }
  // Choosing the place already current skips the reload but still brings the widget up.
  show(s);
}

void removeSavedPlace(shell& s, std::size_t i) {
  prefs& p = s.app.appPrefs;
  if (i >= p.Locations.size()) return;
  // Compared after the answer: if entry 0 went meanwhile, index 1 names another place and nothing
  // is removed.
  const locationPreset place = p.Locations[i];
  const std::string question =
      std::string(tr({"Удалить этот пресет?", "Видалити цей пресет?", "Remove this preset?"},
                     s.app.lang())) +
      "\n" + std::string(name(city(place.City), s.app.lang())) + " · " + place.Queue;
  if (messageBox(s, question, MB_YESNO | MB_ICONQUESTION) == IDYES &&
      // The box runs its own message loop: remove what was asked about.
      i < p.Locations.size() && p.Locations[i] == place && removePlace(p, i)) {
    savePrefs(p);
    invalidate(s);
  }
}

void changeCity(shell& s, int row) {
  if (row < 0 || row >= static_cast<int>(settlementTable.size())) return;
  prefs& p = s.app.appPrefs;
  const std::string_view key = settlementTable[static_cast<std::size_t>(row)].key;
  if (key == p.City) return;
  p.City = key;
  // Must follow the new City, whose group it looks up.
  s.app.currentQueue = currentQueueFor(p);
  savePrefs(p);
  reloadLocation(s);
}

void changeQueue(shell& s, std::string_view group) {
  if (group == s.app.currentQueue) return;
  s.app.currentQueue = group;
  // Remembered per settlement for a later return to it.
  s.app.appPrefs.Queues[s.app.appPrefs.City] = group;
  savePrefs(s.app.appPrefs);
  reloadLocation(s);
}

void reloadLocation(shell& s) {
  s.selectedTab = 0;
  reloadSchedule(s);  // drops the running download, restores the cache, re-arms the poll
  reloadIncidents(s);
  // Last, so that the check sees the new place's restored schedule.
  notify(s);
}

}  // namespace kestro::win
