/*
 * Ties the incident reports to their downloads and the settings window: a refresh redraws when it
 * starts and again when its result is accepted.
 */
#include "incidents_windows.hpp"

#include <utility>

#include "incidents.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

void refreshIncidents(shell& s, bool force) {
  if (!s.mainWindow) return;
  incidentState& state = s.app.incidents;
  const bool watched =
      incidentsWatched(s.app.appPrefs.RefreshMinutes, s.widgetVisible, s.selectedTab);
  auto job = beginIncidentRefresh(state, s.app.region(), clockNow(), force, watched);
  if (!job) return;
  s.app.incidentDownloads.start(
      std::move(*job),
      [client = s.incidentClient](const incidentJob& copy) {
        return runIncidentJob(*client, copy);
      },
      [&s](incidentResult r) {
        if (acceptIncidents(s.app.incidents, std::move(r))) redrawSettings(s);
      });
  redrawSettings(s);
}

void reloadIncidents(shell& s) {
  // For an unchanged region, the reports on show are not replaced by cached ones.
  if (s.app.incidents.current.Region == s.app.region()) return;
  kestro::reloadIncidents(s.app.incidents, s.app.region());
  redrawSettings(s);
}

}  // namespace kestro::win
