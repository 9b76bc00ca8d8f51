/*
 * Switches the followed settlement or group. Both changes update the state and save the
 * preferences before reloadLocation, which takes the new place from the shell alone.
 */
#include "locations_windows.hpp"

#include "cadence_windows.hpp"
#include "incidents_windows.hpp"
#include "settings.hpp"

namespace kestro::win {

bool handleLocationMenu(shell&, int) {
  return false;
}

void changeCity(shell& s, int row) {
  if (row < 0 || row >= static_cast<int>(settlementTable.size())) return;
  prefs& p = s.app.appPrefs;
  const std::string_view key = settlementTable[static_cast<std::size_t>(row)].key;
  // Picking the current row again ends here, so a running download is not dropped for nothing.
  if (key == p.City) return;
  p.City = key;
  // Must follow the new City, since the group is looked up from these preferences.
  s.app.currentQueue = currentQueueFor(p);
  savePrefs(p);
  reloadLocation(s);
}

void changeQueue(shell& s, std::string_view group) {
  if (group == s.app.currentQueue) return;
  s.app.currentQueue = group;
  s.app.appPrefs.Queues[s.app.appPrefs.City] = group;
  savePrefs(s.app.appPrefs);
  reloadLocation(s);
}

void reloadLocation(shell& s) {
  s.selectedTab = 0;
  reloadSchedule(s);  // drops the running download, restores the cache, re-arms the poll
  reloadIncidents(s);
  notifyUpcoming(s);
}

}  // namespace kestro::win
