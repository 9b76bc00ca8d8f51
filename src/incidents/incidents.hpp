#pragma once
// Regional emergency reports: the region page they are read from, their
// per-region cache file, and when the page is downloaded again.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads.hpp"
#include "error.hpp"
#include "http.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

// One report. Text and Source are cleaned single-spaced text; URL is a post
// link on the messenger's short-link host.
struct incidentNotice {
  std::string Text;
  std::string URL;
  std::string Source;
  instant At = kNoTime;
  bool Emergency = false;
  friend bool operator==(const incidentNotice&, const incidentNotice&) = default;
};

// The reports of one region: at most four, emergencies first, newest first
// within each kind.
struct incidentData {
  std::string Region;
  std::string Lookup;               // where faults at an address can be looked up
  instant Checked = kNoTime;        // when the page was read (local clock)
  instant SourceChecked = kNoTime;  // when the service last refreshed its national data
  std::vector<incidentNotice> Notices;
  friend bool operator==(const incidentData&, const incidentData&) = default;
};

// --- The region page ---------------------------------------------------------

inline constexpr std::size_t kIncidentPageLimit = 1'200'000;
inline constexpr std::size_t kIncidentJSONLimit = 380'000;

// The JSON of the page's data script tag; nullopt when there is none, it is
// unterminated or it is too long. A view into `page`.
std::optional<std::string_view> incidentJSON(std::string_view page);
// The reports of `region` on its page, read at `now`.
[[nodiscard]] std::expected<incidentData, error> parseIncidents(std::string_view page,
                                                                std::string_view region,
                                                                instant now);

// An absolute https address without user information or port.
struct httpsAddress {
  std::string host;
  std::string path;
  bool hasQuery = false;
  bool hasFragment = false;
  std::string written;  // the address in its normalised written form
};
std::optional<httpsAddress> incidentHTTPS(std::string_view text);
// The normalised link of a post of `channel` (any channel when empty), or "".
std::string incidentTelegram(std::string_view link, std::string_view channel);
// Single-spaced text of at most `limit` code points, cut with "…".
std::string incidentClean(std::string_view text, std::size_t limit);
// Where a user can look up faults at an address in `region`.
std::string incidentLookup(std::string_view region, std::string_view pageAddress,
                           std::string_view lookupAddress);
// t is not more than 15 minutes ahead of now.
bool incidentNotFuture(instant t, instant now);
// The reports can no longer be taken as current.
bool stale(const incidentData& data, instant now);
// `notice` is an emergency going on now.
bool active(const incidentData& data, instant now, const incidentNotice& notice);

// --- Download and cache ------------------------------------------------------

// "region-notices-<region>.json"
std::string incidentCache(std::string_view region);
std::string encodeIncidents(const incidentData& data);
// The cached reports of `region`, checked again; an empty record of the
// region when there is no usable cache.
incidentData restoreIncidents(std::string_view region);
// Downloads and reads the region page. HTTP 429 and 503 give an
// errorKind::throttled error; other statuses but 200 "HTTP <status>".
[[nodiscard]] std::expected<incidentData, error> fetchIncidents(httpClient& client,
                                                                const cancelHandle& cancel,
                                                                std::string_view region);
[[nodiscard]] std::expected<incidentData, error> fetchIncidents(httpClient& client,
                                                                const cancelHandle& cancel,
                                                                std::string_view region,
                                                                instant now);

// --- Refresh -------------------------------------------------------------------

// The outcome of one region-page download.
struct incidentResult {
  std::uint64_t ticket = 0;
  incidentData data;  // empty on failure
  std::optional<error> err;
};

inline constexpr std::size_t kIncidentResultsCapacity = 8;

// The reports shown and their refresh cycle, owned by the window thread.
struct incidentState {
  incidentData current;
  bool fetching = false;
  bool failed = false;  // the last finished download failed
  downloadTicket download;
  instant throttledUntil = kNoTime;
  instant lastStart = kNoTime;  // after a reload, the cache's Checked
  // A read of the page has arrived whose emergencies no balloon has
  // considered yet.
  bool unannounced = false;
};

// Drops any running download and shows the cached reports of `region`.
void reloadIncidents(incidentState& state, std::string_view region);

// Everything a download task needs.
struct incidentJob {
  cancelHandle cancel;
  std::string region;
  std::uint64_t ticket = 0;
};

// Whether the view wants automatic downloads: it is on screen and the user
// has not chosen manual refreshes only.
bool incidentsWatched(int refreshMinutes, bool widgetVisible, int selectedTab);

// Starts a download of `region`'s page when allowed: none is running, it is
// forced or watched, the server's retry time has passed and the last start
// is 15 minutes back (90 seconds when forced). Reloads first when the region
// changed. Marks the state as fetching and returns the job to run.
[[nodiscard]] std::optional<incidentJob> beginIncidentRefresh(incidentState& state,
                                                              std::string_view region, instant now,
                                                              bool forced, bool watched);

// The body of the background task.
incidentResult runIncidentJob(httpClient& client, const incidentJob& job);

// Takes a finished download's result: false when its ticket is stale and it
// was dropped. A success replaces the reports and is written to the cache.
[[nodiscard]] bool acceptIncidents(incidentState& state, incidentResult r);

// --- The view -----------------------------------------------------------------

// Reports were read once but cannot be taken as current now.
bool unconfirmed(const incidentData& data, bool failed, instant now);
// "01.03 14:05" in Kyiv time.
std::string incidentTime(instant t);
// The card header of `notice` warns of an emergency going on now.
bool noticeAlarm(const incidentData& data, const incidentNotice& notice, bool failed, instant now);
// The card's label: the emergency report's own name, else the source.
std::string noticeLabel(const incidentNotice& notice, int lang);
// The incidents view's fixed texts.
inline constexpr triple kIncidentHeading{"Вне графика по выбранной области",
                                         "Поза графіком у вибраній області",
                                         "Outside the regional schedule"};
inline constexpr triple kIncidentSubheading{"Не подтверждает отключение в конкретном доме",
                                            "Не підтверджує відключення в конкретному будинку",
                                            "Does not confirm an outage at your address"};
inline constexpr triple kIncidentCachedHint{"Сохранённые сообщения · актуальность не подтверждена",
                                            "Збережені повідомлення · актуальність не підтверджено",
                                            "Cached reports · current status unconfirmed"};
inline constexpr triple kIncidentClickHint{"Нажми на сообщение, чтобы открыть источник",
                                           "Натисни на повідомлення, щоб відкрити джерело",
                                           "Click a notice to open its source"};
inline constexpr triple kNoReportNote{"Отсутствие сообщения не значит, что свет есть.",
                                      "Відсутність повідомлення не означає, що світло є.",
                                      "No report does not mean the power is on."};
inline constexpr triple kIncidentChecked{"Проверено ", "Перевірено ", "Checked "};
inline constexpr triple kIncidentLookupButton{
    "Аварии и ремонты по адресу ↗", "Аварії й ремонт за адресою ↗", "Local faults and repairs ↗"};
inline constexpr triple kIncidentRegionButton{"Страница области ↗", "Сторінка області ↗",
                                              "Region page ↗"};
// Where a click on a report, on the lookup link and on the region link goes;
// "" for a report whose link does not validate.
std::string incidentPostTarget(const incidentNotice& notice);
std::string incidentLookupTarget(const incidentData& data, std::string_view region);
std::string incidentRegionPage(std::string_view region);

// The title of the card shown when there is no report.
std::string_view emptyIncidentsTitle(const incidentData& data, bool fetching, bool failed,
                                     instant now, int lang);

}  // namespace kestro
