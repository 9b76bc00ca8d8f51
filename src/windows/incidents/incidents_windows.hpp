#pragma once
// Regional emergency reports: their refresh while the other-outages tab is
// watched. The tab itself is described in main_panel.

#include "shell_windows.hpp"

namespace kestro::win {

// Starts a region-page request when one is due, or always with `force`.
void refreshIncidents(shell& s, bool force);
// At start, and when the place changed: the cached reports of the place's
// region replace the old region's (nothing when the region stayed).
void reloadIncidents(shell& s);

}  // namespace kestro::win
