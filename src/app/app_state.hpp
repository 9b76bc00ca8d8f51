#pragma once
// The state the window thread owns, in one object: the preferences in force,
// the group of the current place, the schedule, the region's reports, the
// release check, the notices already shown, the power source and its log,
// and the background downloads that feed them. The program keeps one; tests
// make their own.

#include <string>

#include "cadence.hpp"
#include "downloads.hpp"
#include "incidents.hpp"
#include "notice_store.hpp"
#include "online_update.hpp"
#include "power_log.hpp"
#include "settings.hpp"

namespace kestro {

struct appState {
  prefs appPrefs;
  std::string currentQueue;  // the group of the current settlement, "" when none
  scheduleState schedule;
  incidentState incidents;
  onlineState online;
  notices sentNotices;  // balloons already shown, kept in their file
  powerState power;     // the power source and the log of what it did

  // The background downloads: the hub, then its channels, which register with
  // it and, going first, wait for their tasks.
  downloadHub downloads;
  downloadChannel<result> scheduleDownloads{downloads, downloadMessage::schedule,
                                            kScheduleResultsCapacity};
  downloadChannel<incidentResult> incidentDownloads{downloads, downloadMessage::incidents,
                                                    kIncidentResultsCapacity};
  downloadChannel<onlineResult> onlineDownloads{downloads, downloadMessage::online,
                                                kOnlineResultsCapacity};

  // The region slug of the current settlement.
  std::string_view region() const { return city(appPrefs.City).region; }
  int lang() const { return appPrefs.Lang; }
};

}  // namespace kestro
