#include "incidents_windows.hpp"

// The region-page download and the notice list arrive with the incidents
// feature; until then the tab is empty and nothing is requested.

namespace kestro::win {

void refreshIncidents(shell&, bool) {}
void reloadIncidents(shell&) {}
void takeIncidentResult(shell&) {}
void clickIncident(shell&, pixelPoint) {}
int noticeCount(const shell&) {
  return 0;
}
bool incidentsFetching(const shell&) {
  return false;
}
bool incidentActiveNow(const shell&, instant) {
  return false;
}
void paintIncidents(shell&, canvas&, instant) {}

}  // namespace kestro::win
