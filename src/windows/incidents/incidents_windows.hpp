#pragma once
// Regional emergency reports: their refresh and the other-outages tab.

#include "shell_windows.hpp"
#include "time.hpp"

namespace kestro::win {

// Starts a region-page request when one is due, or always with `force`.
void refreshIncidents(shell& s, bool force);
// At start, and when the place changed: the cached reports of the place's
// region replace the old region's (nothing when the region stayed).
void reloadIncidents(shell& s);
// A click on the other-outages tab at design point p.
void clickIncident(shell& s, pixelPoint p);
// The notice cards shown on the other-outages tab.
int noticeCount(const shell& s);
// A region-page request is running.
bool incidentsFetching(const shell& s);
// Whether the tab label should warn of an emergency going on now.
bool incidentActiveNow(const shell& s, instant now);
// Everything below the tabs on the other-outages tab.
void paintIncidents(shell& s, canvas& c, instant now);

}  // namespace kestro::win
