#pragma once
// The preferences record and its file, the built-in table of settlements and
// groups, and the rules of saved places. The interface texts' triples are the
// base layer's (text.hpp).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text.hpp"

namespace kestro {

// The automatic-update policy, 0..3.
using releasePolicy = std::uint8_t;
inline constexpr releasePolicy kPolicyNotify = 0;    // check; download by hand
inline constexpr releasePolicy kPolicyDownload = 1;  // check and download; install by hand
inline constexpr releasePolicy kPolicyInstall = 2;   // check, download and install
inline constexpr releasePolicy kPolicyManual = 3;    // check only when asked

// A saved place: settlement key and group.
struct locationPreset {
  std::string City;
  std::string Queue;
  friend bool operator==(const locationPreset&, const locationPreset&) = default;
};

// The refresh intervals a user can choose, in menu order; 0 is manual only.
// A stored value that is none of them reads as 15.
inline constexpr std::array<int, 6> kRefreshChoices = {1, 10, 15, 30, 60, 0};

// Every user choice. The field order is the key order of the settings file.
struct prefs {
  std::string City = "ladan";
  int Lang = 0;  // 0 Russian, 1 Ukrainian, 2 English
  std::string Theme = "dark";
  std::map<std::string, std::string> Queues = {{"ladan", "3.1"}};  // settlement key -> group
  int RefreshMinutes = 15;                                         // 0: manual refresh only
  int AlertMinutes = 15;  // single lead time of older versions, kept in step with AlertLeads
  std::vector<int> AlertLeads = {15};
  std::vector<locationPreset> Locations;
  releasePolicy ReleasePolicy = 0;
  std::string LastReleaseNotice;
  bool ChangeNotices = true;     // a balloon when the published schedule changes
  int ReturnAlertMinutes = 0;    // reminder this long before power returns; 0 off, else 1..180
  bool PowerLog = true;          // record the power log; off keeps what was recorded
  bool IconCountdown = false;    // the time to the next change written on the tray icon
  bool EmergencyNotices = true;  // a balloon when an emergency outage is reported
  friend bool operator==(const prefs&, const prefs&) = default;
};

inline constexpr std::string_view kSettingsFile = "settings-v2.json";
inline constexpr std::string_view kLegacyQueueFile = "queue.txt";

// Builds the record from the settings file and the legacy group file; never
// fails: unreadable input gives defaults, a bad field takes its default alone.
prefs readPrefs(std::string_view settingsBytes, std::string_view legacyText);
// The settings file's bytes: compact JSON, keys in field order; with an
// indent, the same members one per line (the rollback settings backup).
std::string encodePrefs(const prefs& p, int indent = -1);
// Writes the record to the settings file; failures are silent.
void savePrefs(const prefs& p);

struct settlement {
  std::string_view key;     // City and Queues keys of prefs
  std::string_view region;  // selects feeds, caches and region pages
  std::string_view path;    // page path on the schedule service
  std::string_view ru, uk, en;
};
extern const std::array<settlement, 44> settlementTable;

// The row of the key, or row 0 ("ladan") when the key is unknown.
const settlement& city(std::string_view key);
struct settlementLookup {
  const settlement& row;
  bool found;
};
settlementLookup lookup(std::string_view key);
// The row's name in language `lang`.
std::string_view name(const settlement& row, int lang);
// True when the text is the region slug of some row.
bool isRegion(std::string_view text);

inline constexpr std::array<std::string_view, 12> groupList = {
    "1.1", "1.2", "2.1", "2.2", "3.1", "3.2", "4.1", "4.2", "5.1", "5.2", "6.1", "6.2"};
inline constexpr std::string_view queuePattern = "^[1-6]\\.[12]$";
// True when the text matches queuePattern: exactly one of the twelve groups.
bool isQueue(std::string_view text);

// The group that p.Queues holds for p.City, "" when none.
std::string currentQueueFor(const prefs& p);

// Saved places are part of the record, so their rules live with it.
inline constexpr std::size_t kMaxLocations = 12;
// The settlement is in the table and the group is one of the twelve.
bool validLocation(std::string_view city, std::string_view group);
// The valid places in input order, each only at its first occurrence, at most 12.
std::vector<locationPreset> cleanLocations(const std::vector<locationPreset>& places);

}  // namespace kestro
