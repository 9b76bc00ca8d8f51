/*
 * Turns stored settings bytes into a checked preferences record and back, and answers lookups in
 * the built-in settlement table. Reading goes in two stages: the JSON is decoded into a scratch
 * record of unchecked values, then each value is copied into a default-filled record, most of them
 * only after a test of their own. Writing takes the finished record as it is and builds the JSON
 * again. The table lookup and the group test are the common rules behind the chosen settlement,
 * the groups and the saved places. The code keeps no mutable state between calls.
 */
#include "settings.hpp"

#include <algorithm>
#include <optional>

#include "alert_leads.hpp"
#include "json.hpp"
#include "storage.hpp"
#include "text.hpp"
#include "themes.hpp"
#include "update.hpp"

namespace kestro {

// Row 0 is what lookup returns for an unknown key, so the first row must stay in place. Keys are
// stored in settings files; renaming one makes readPrefs drop the choices saved under it. The
// array size is fixed at 44, and a removed row without a matching size change would leave an
// empty-keyed row that lookup("") finds.
const std::array<settlement, 44> settlementTable = {{
    {"ladan", "chernihivska-oblast", "chernihivska-oblast/ladan", "Ладан", "Ладан", "Ladan"},
    {"chernihiv", "chernihivska-oblast", "chernihivska-oblast/chernihiv", "Чернигов", "Чернігів",
     "Chernihiv"},
    {"pryluky", "chernihivska-oblast", "chernihivska-oblast/pryluky", "Прилуки", "Прилуки",
     "Pryluky"},
    {"nizhyn", "chernihivska-oblast", "chernihivska-oblast/nizhyn", "Нежин", "Ніжин", "Nizhyn"},
    {"kyiv", "kyiv", "kyiv", "Киев (город)", "Київ (місто)", "Kyiv (city)"},
    {"bila", "kyivska-oblast", "kyivska-oblast", "Белая Церковь", "Біла Церква", "Bila Tserkva"},
    {"brovary", "kyivska-oblast", "kyivska-oblast", "Бровары", "Бровари", "Brovary"},
    {"irpin", "kyivska-oblast", "kyivska-oblast", "Ирпень", "Ірпінь", "Irpin"},
    {"lviv", "lvivska-oblast", "lvivska-oblast", "Львов", "Львів", "Lviv"},
    {"odesa", "odeska-oblast", "odeska-oblast", "Одесса", "Одеса", "Odesa"},
    {"dnipro", "dnipropetrovska-oblast", "dnipropetrovska-oblast", "Днепр (ДТЭК)", "Дніпро (ДТЕК)",
     "Dnipro (DTEK)"},
    {"kryvyi", "dnipropetrovska-oblast", "dnipropetrovska-oblast", "Кривой Рог (ДТЭК)",
     "Кривий Ріг (ДТЕК)", "Kryvyi Rih (DTEK)"},
    {"kharkiv", "kharkivska-oblast", "kharkivska-oblast", "Харьков", "Харків", "Kharkiv"},
    {"poltava", "poltavska-oblast", "poltavska-oblast", "Полтава", "Полтава", "Poltava"},
    {"krem", "poltavska-oblast", "poltavska-oblast", "Кременчуг", "Кременчук", "Kremenchuk"},
    {"vinnytsia", "vinnytska-oblast", "vinnytska-oblast", "Винница", "Вінниця", "Vinnytsia"},
    {"sumy", "sumska-oblast", "sumska-oblast", "Сумы", "Суми", "Sumy"},
    {"zhytomyr", "zhytomyrska-oblast", "zhytomyrska-oblast", "Житомир", "Житомир", "Zhytomyr"},
    {"zaporizhzhia", "zaporizka-oblast", "zaporizka-oblast", "Запорожье", "Запоріжжя",
     "Zaporizhzhia"},
    {"cherkasy", "cherkaska-oblast", "cherkaska-oblast", "Черкассы", "Черкаси", "Cherkasy"},
    {"rivne", "rivnenska-oblast", "rivnenska-oblast", "Ровно", "Рівне", "Rivne"},
    {"lutsk", "volynska-oblast", "volynska-oblast", "Луцк", "Луцьк", "Lutsk"},
    {"frankivsk", "ivano-frankivska-oblast", "ivano-frankivska-oblast", "Ивано-Франковск",
     "Івано-Франківськ", "Ivano-Frankivsk"},
    {"ternopil", "ternopilska-oblast", "ternopilska-oblast", "Тернополь", "Тернопіль", "Ternopil"},
    {"khmel", "khmelnytska-oblast", "khmelnytska-oblast", "Хмельницкий", "Хмельницький",
     "Khmelnytskyi"},
    {"uzhhorod", "zakarpatska-oblast", "zakarpatska-oblast", "Ужгород", "Ужгород", "Uzhhorod"},
    {"mykolaiv", "mykolaivska-oblast", "mykolaivska-oblast", "Николаев", "Миколаїв", "Mykolaiv"},
    {"kropyv", "kirovohradska-oblast", "kirovohradska-oblast", "Кропивницкий", "Кропивницький",
     "Kropyvnytskyi"},
    {"ichnia", "chernihivska-oblast", "chernihivska-oblast/ichnia", "Ичня", "Ічня", "Ichnia"},
    {"bakhmach", "chernihivska-oblast", "chernihivska-oblast/bakhmach", "Бахмач", "Бахмач",
     "Bakhmach"},
    {"koriukivka", "chernihivska-oblast", "chernihivska-oblast/koriukivka", "Корюковка",
     "Корюківка", "Koriukivka"},
    {"varva", "chernihivska-oblast", "chernihivska-oblast/varva", "Варва", "Варва", "Varva"},
    {"bobrovytsia", "chernihivska-oblast", "chernihivska-oblast/bobrovytsia", "Бобровица",
     "Бобровиця", "Bobrovytsia"},
    {"vyshhorod", "kyivska-oblast", "kyivska-oblast/vyshhorod", "Вышгород", "Вишгород",
     "Vyshhorod"},
    {"boryspil", "kyivska-oblast", "kyivska-oblast/boryspil", "Борисполь", "Бориспіль", "Boryspil"},
    {"bucha", "kyivska-oblast", "kyivska-oblast/bucha", "Буча", "Буча", "Bucha"},
    {"uman", "cherkaska-oblast", "cherkaska-oblast/uman", "Умань", "Умань", "Uman"},
    {"kalush", "ivano-frankivska-oblast", "ivano-frankivska-oblast/kalush", "Калуш", "Калуш",
     "Kalush"},
    {"izmail", "odeska-oblast", "odeska-oblast/izmail", "Измаил", "Ізмаїл", "Izmail"},
    {"chornomorsk", "odeska-oblast", "odeska-oblast/chornomorsk", "Черноморск", "Чорноморськ",
     "Chornomorsk"},
    {"drohobych", "lvivska-oblast", "lvivska-oblast/drohobych", "Дрогобыч", "Дрогобич",
     "Drohobych"},
    {"konotop-sumy", "sumska-oblast", "sumska-oblast/konotop", "Конотоп", "Конотоп", "Konotop"},
    {"kovel", "volynska-oblast", "volynska-oblast/kovel", "Ковель", "Ковель", "Kovel"},
    {"mukachevo", "zakarpatska-oblast", "zakarpatska-oblast/mukachevo", "Мукачево", "Мукачево",
     "Mukachevo"},
}};

namespace {

// Compares at 64 bits, so the test sees the stored number before the caller narrows it to int.
template <std::size_t N>
bool oneOf(std::int64_t value, const std::array<std::int64_t, N>& accepted) {
  return std::ranges::find(accepted, value) != accepted.end();
}

// The settings file as decoded, before any field is checked.
struct scratchPrefs {
  // Left empty, it matches no key in the table, and readPrefs then keeps its own default
  // settlement.
  std::string City;
  std::int64_t Lang = 0;
  std::string Theme;
  std::map<std::string, std::string> Queues;
  // The numbers are held at 64 bits so that a range test can come before the cast to int.
  std::int64_t RefreshMinutes = 15;
  std::int64_t AlertMinutes = 15;
  std::optional<std::vector<std::int64_t>> AlertLeads;  // nullopt: missing or null
  std::vector<locationPreset> Locations;
  std::uint8_t ReleasePolicy = 0;
  std::string LastReleaseNotice;
  // The flags are copied without a test, so their initial values here must agree with those in
  // prefs.
  bool ChangeNotices = true;
  std::int64_t ReturnAlertMinutes = 0;
  bool PowerLog = true;
  bool IconCountdown = false;
  bool EmergencyNotices = true;
};

// A null element of AlertLeads is the number 0 and a null place an empty
// one, both dropped later; a null group in Queues is an empty one, dropped too.
constexpr jsonKey kPlaceKeys[] = {jsonField<&locationPreset::City>("City"),
                                  jsonField<&locationPreset::Queue>("Queue")};
// The names must match the keys that encodePrefs writes. A new setting needs a scratch field, an
// entry here, a copy in readPrefs and a line in encodePrefs.
constexpr jsonKey kPrefsKeys[] = {
    jsonField<&scratchPrefs::City>("City"),
    jsonField<&scratchPrefs::Lang>("Lang"),
    jsonField<&scratchPrefs::Theme>("Theme"),
    jsonField<&scratchPrefs::Queues>("Queues"),
    jsonField<&scratchPrefs::RefreshMinutes>("RefreshMinutes"),
    jsonField<&scratchPrefs::AlertMinutes>("AlertMinutes"),
    jsonField<&scratchPrefs::AlertLeads>("AlertLeads"),
    jsonField<&scratchPrefs::Locations, kPlaceKeys>("Locations"),
    jsonField<&scratchPrefs::ReleasePolicy>("ReleasePolicy"),
    jsonField<&scratchPrefs::LastReleaseNotice>("LastReleaseNotice"),
    jsonField<&scratchPrefs::ChangeNotices>("ChangeNotices"),
    jsonField<&scratchPrefs::ReturnAlertMinutes>("ReturnAlertMinutes"),
    jsonField<&scratchPrefs::PowerLog>("PowerLog"),
    jsonField<&scratchPrefs::IconCountdown>("IconCountdown"),
    jsonField<&scratchPrefs::EmergencyNotices>("EmergencyNotices"),
};

// Gives nullopt for a malformed file, which readPrefs turns into defaults for the whole record.
// Without a zero byte, find gives npos and substr keeps all the text; {"Lang":1} followed by two
// zero bytes is cut to its first 10 bytes.
std::optional<scratchPrefs> decodePrefs(std::string_view bytes) {
  // A byte order mark is not JSON; such a file counts as malformed.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Zero bytes after the document, which a crash can leave in a file, end
  // it: the choices before them are the user's and are kept.
  bytes = bytes.substr(0, bytes.find('\0'));
  scratchPrefs scratch;
  if (!readJson<kPrefsKeys>(bytes, scratch)) return std::nullopt;
  return scratch;
}

}  // namespace

// The legacy group is applied before the early returns, so it counts even when the settings are
// empty or malformed. A valid "ladan" entry in the settings replaces it later: legacy "4.2" with a
// stored "5.1" ends as "5.1".
prefs readPrefs(std::string_view settingsBytes, std::string_view legacyText) {
  prefs result;
  if (auto legacy = trimUnicodeSpace(legacyText); isQueue(legacy)) result.Queues["ladan"] = legacy;
  if (settingsBytes.empty()) return result;
  auto scratch = decodePrefs(settingsBytes);
  if (!scratch) return result;

  constexpr std::array<std::int64_t, 7> kAcceptedAlert = {0, 1, 5, 10, 15, 30, 60};
  result.RefreshMinutes =
      std::ranges::find(kRefreshChoices, scratch->RefreshMinutes) != kRefreshChoices.end()
          ? static_cast<int>(scratch->RefreshMinutes)
          : 15;
  // Settled before AlertLeads, because the fallback below builds the list from this checked value.
  // A stored 20 is not accepted and becomes 15.
  result.AlertMinutes =
      oneOf(scratch->AlertMinutes, kAcceptedAlert) ? static_cast<int>(scratch->AlertMinutes) : 15;
  // A list that is present wins, even an empty one. When it is missing, AlertMinutes 30 gives
  // {30}, while 0 has to clear the default {15}, or alerts that were off would come back on.
  if (scratch->AlertLeads) {
    // Values beyond int are out of the accepted range anyway; 0 is dropped too.
    std::vector<int> leads;
    // The range test must precede the cast: 4294967306 would otherwise narrow to 10 and pass as a
    // real lead time.
    for (auto lead : *scratch->AlertLeads)
      leads.push_back(lead >= 1 && lead <= 180 ? static_cast<int>(lead) : 0);
    result.AlertLeads = cleanAlertLeads(leads);
  } else if (result.AlertMinutes != 0) {
    result.AlertLeads = {result.AlertMinutes};
  } else {
    result.AlertLeads.clear();
  }
  if (lookup(scratch->City).found) result.City = scratch->City;
  if (scratch->Lang >= 0 && scratch->Lang <= 2) result.Lang = static_cast<int>(scratch->Lang);
  if (themeIndex(scratch->Theme) >= 0) result.Theme = scratch->Theme;
  result.Locations = cleanLocations(scratch->Locations);
  if (scratch->ReleasePolicy <= 3) result.ReleasePolicy = scratch->ReleasePolicy;
  if (readVersionLabel(scratch->LastReleaseNotice).valid) {
    result.LastReleaseNotice = scratch->LastReleaseNotice;
  }
  result.ChangeNotices = scratch->ChangeNotices;
  // A stored 0 fails this test too, but the default is already 0, so "off" is kept.
  if (scratch->ReturnAlertMinutes >= 1 && scratch->ReturnAlertMinutes <= kMaxAlertLead) {
    result.ReturnAlertMinutes = static_cast<int>(scratch->ReturnAlertMinutes);
  }
  // Entries are merged into the map, not swapped for it. A file holding only "kyiv" still leaves
  // the default or legacy "ladan" group, and a bad group for "ladan" leaves the earlier one in
  // place.
  for (const auto& [key, group] : scratch->Queues) {
    if (lookup(key).found && isQueue(group)) result.Queues[key] = group;
  }
  result.PowerLog = scratch->PowerLog;
  result.IconCountdown = scratch->IconCountdown;
  result.EmergencyNotices = scratch->EmergencyNotices;
  return result;
}

// Keep the assignments in the field order of prefs, which is the promised key order of the file.
std::string encodePrefs(const prefs& p, int indent) {
  json out;
  out["City"] = p.City;
  out["Lang"] = p.Lang;
  out["Theme"] = p.Theme;
  // Set before the loop so that an empty map is written as {} and not null.
  out["Queues"] = json::object();
  for (const auto& [key, group] : p.Queues) out["Queues"][key] = group;  // ascending byte order
  out["RefreshMinutes"] = p.RefreshMinutes;
  out["AlertMinutes"] = p.AlertMinutes;
  // An empty list stays [] here: null would read back as "missing" and bring
  // AlertMinutes back as a lead time.
  out["AlertLeads"] = p.AlertLeads;
  // The first push_back turns the null into an array, so a record without saved places writes null
  // here, unlike AlertLeads.
  out["Locations"] = nullptr;
  for (const auto& place : p.Locations) {
    out["Locations"].push_back(json{{"City", place.City}, {"Queue", place.Queue}});
  }
  out["ReleasePolicy"] = p.ReleasePolicy;
  out["LastReleaseNotice"] = p.LastReleaseNotice;
  out["ChangeNotices"] = p.ChangeNotices;
  out["ReturnAlertMinutes"] = p.ReturnAlertMinutes;
  out["PowerLog"] = p.PowerLog;
  out["IconCountdown"] = p.IconCountdown;
  out["EmergencyNotices"] = p.EmergencyNotices;
  return writeJson(out, indent);
}

// Nothing is checked on the way out; a bad value is only replaced or dropped at the next
// readPrefs.
void savePrefs(const prefs& p) {
  persist(kSettingsFile, encodePrefs(p));
}

// Compares exact bytes, so "Ladan" does not match "ladan". A miss still returns a usable row, so
// callers that validate must test `found`. The reference points into the constant table and does
// not dangle.
settlementLookup lookup(std::string_view key) {
  for (const auto& row : settlementTable) {
    if (row.key == key) return {row, true};
  }
  return {settlementTable[0], false};
}

// Drops the `found` flag, so the caller cannot tell an unknown key from "ladan".
const settlement& city(std::string_view key) {
  return lookup(key).row;
}

// The order ru, uk, en must agree with the language numbers 0, 1 and 2 of prefs.
std::string_view name(const settlement& row, int lang) {
  return tr({row.ru, row.uk, row.en}, lang);
}

// Tests the region column, not the path: "kyivska-oblast" matches, "kyivska-oblast/bucha" does
// not.
bool isRegion(std::string_view text) {
  return std::ranges::any_of(settlementTable,
                             [&](const settlement& row) { return row.region == text; });
}

// The size test comes first and keeps the indexing in bounds. "3.1" passes; "7.1", "3.3" and "3.1"
// with a trailing blank fail, which is why readPrefs trims the legacy text first.
bool isQueue(std::string_view text) {
  return text.size() == 3 && text[0] >= '1' && text[0] <= '6' && text[1] == '.' &&
         (text[2] == '1' || text[2] == '2');
}

// Uses find because operator[] would insert a missing key and cannot be called on a const map.
std::string currentQueueFor(const prefs& p) {
  auto found = p.Queues.find(p.City);
  return found == p.Queues.end() ? std::string() : found->second;
}

bool validLocation(std::string_view city, std::string_view group) {
  return lookup(city).found && isQueue(group);
}

// The limit counts kept places, so invalid and repeated ones use up no slot. A repeat means both
// settlement and group are equal: kyiv 1.1, kyiv 2.1, kyiv 1.1 keeps the first two.
std::vector<locationPreset> cleanLocations(const std::vector<locationPreset>& places) {
  std::vector<locationPreset> kept;
  for (const auto& place : places) {
    if (kept.size() == kMaxLocations) break;
    if (validLocation(place.City, place.Queue) && std::ranges::find(kept, place) == kept.end()) {
      kept.push_back(place);
    }
  }
  return kept;
}

}  // namespace kestro
