#include "notices.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>

#include "alert_leads.hpp"
#include "cadence.hpp"
#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "online_update.hpp"
#include "text.hpp"

namespace kestro {

std::string reminderSettingLabel(const std::vector<int>& leads, int returnMinutes, int lang) {
  std::string out;
  if (leads.size() > 3) {
    out = std::to_string(leads.size()) + " " +
          std::string(tr({"интервалов", "інтервалів", "intervals"}, lang));
  } else if (!leads.empty()) {
    // Beside the reminder before power returns the lead times go without
    // spaces and unit, so that both fit the field: the unit ends the line.
    const bool both = returnMinutes > 0;
    for (const int lead : leads) {
      if (!out.empty()) out += both ? "/" : " / ";
      out += std::to_string(lead);
    }
    if (!both) out += shortMinutes(lang);
  }
  if (returnMinutes > 0) {
    const triple back = out.empty() ? triple{"До света ", "До світла ", "Power back "}
                                    : triple{" · до света ", " · до світла ", " · power back "};
    out += std::string(tr(back, lang)) + std::to_string(returnMinutes) + shortMinutes(lang);
  }
  if (out.empty()) return std::string(tr({"Выключены", "Вимкнені", "Off"}, lang));
  return out;
}

namespace {

constexpr std::size_t kMaxLeads = 12;
constexpr std::array<int, 9> kAlertPresets = {1, 5, 10, 15, 30, 60, 90, 120, 180};
// The lead times older versions could keep as their single one.
constexpr std::array<int, 6> kLegacyLeads = {1, 5, 10, 15, 30, 60};

// The fields of typed lead times, split at runs of white space (no-break
// spaces included, as pasted text often has them), "," and ";".
std::vector<std::string_view> leadFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t separator =
        text[i] == ',' || text[i] == ';' ? 1 : unicodeSpaceAt(text.substr(i));
    if (separator == 0) {
      ++i;
      continue;
    }
    if (i > start) fields.push_back(text.substr(start, i - start));
    i += separator;
    start = i;
  }
  if (i > start) fields.push_back(text.substr(start));
  return fields;
}

}  // namespace

std::expected<std::vector<int>, error> readAlertLeads(std::string_view text) {
  if (trimUnicodeSpace(text).empty()) return std::vector<int>{};
  const auto fields = leadFields(text);
  // Counted before duplicates go, so that what was typed is what is judged.
  if (fields.empty() || fields.size() > kMaxLeads) return fail("invalid reminder count");
  std::vector<int> leads;
  for (const std::string_view field : fields) {
    if (!std::ranges::all_of(field, isAsciiDigit)) return fail("invalid number");
    const auto value = readDecimal<int>(field);
    if (!value || *value < 1 || *value > kMaxAlertLead) return fail("invalid reminder duration");
    leads.push_back(*value);
  }
  return cleanAlertLeads(leads);
}

std::vector<int> alertMenuChoices(const std::vector<int>& leads) {
  std::vector<int> choices(kAlertPresets.begin(), kAlertPresets.end());
  for (const int lead : leads) {
    if (std::ranges::find(choices, lead) == choices.end()) choices.push_back(lead);
  }
  std::ranges::sort(choices);
  return choices;
}

std::string warningLabel(int minutes, int lang) {
  if (minutes == 0) return std::string(tr({"Выключено", "Вимкнено", "Off"}, lang));
  return std::string(tr({"За ", "За ", ""}, lang)) + std::to_string(minutes) + shortMinutes(lang) +
         std::string(tr({"", "", " before"}, lang));
}

void setAlertLeads(prefs& p, const std::vector<int>& leads) {
  p.AlertLeads = cleanAlertLeads(leads);
  // Ascending, so the largest lead an older version knows wins.
  p.AlertMinutes = 0;
  for (const int lead : p.AlertLeads) {
    if (std::ranges::find(kLegacyLeads, lead) != kLegacyLeads.end()) p.AlertMinutes = lead;
  }
}

std::optional<std::vector<int>> toggledAlertLeads(const std::vector<int>& leads, int minutes) {
  std::vector<int> next = leads;
  if (std::erase(next, minutes) == 0) {
    if (next.size() >= kMaxLeads) return std::nullopt;
    next.push_back(minutes);
  }
  return cleanAlertLeads(next);
}

namespace {

constexpr std::int64_t kReminderWindowSeconds = 120;
constexpr std::chrono::minutes kTrustedScheduleAge{70};

// A moment as whole Unix seconds (rounded down) and the nanoseconds past
// them. Reminder moments are reckoned in this form, in which subtracting any
// lead time stays far from overflow; compared as pairs, they order as the
// moments do.
using unixParts = std::pair<std::int64_t, std::int64_t>;
unixParts partsOf(instant t) {
  const auto [whole, rest] = splitSeconds(t);
  return {whole.time_since_epoch().count(), rest.count()};
}
unixParts minusMinutes(unixParts t, int minutes) {
  return {t.first - std::int64_t{minutes} * 60, t.second};
}

// Saved more than 70 minutes away from now, on either side (the clock may
// have been set back since), a schedule is not trusted with reminders.
bool trustedForReminders(const snapshot& snap, bool failed, instant now) {
  if (failed || isZero(snap.Saved)) return false;
  if (now > addClamped(snap.Saved, kTrustedScheduleAge) ||
      snap.Saved > addClamped(now, kTrustedScheduleAge)) {
    return false;
  }
  return !snap.Region.empty() && !snap.Queue.empty();
}

}  // namespace

std::string alertKey(instant slotStart, const snapshot& snap) {
  // floor, not truncation: a start before 1970 still rounds to the minute
  // that holds it.
  const auto minute = std::chrono::floor<std::chrono::minutes>(splitSeconds(slotStart).whole);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(minute.time_since_epoch());
  return snap.Region + "/" + snap.Queue + "/" + std::to_string(seconds.count());
}

std::string perLeadKey(instant slotStart, int lead, const snapshot& snap) {
  return alertKey(slotStart, snap) + "/" + std::to_string(lead);
}

std::optional<noticeStart> dueNotice(instant now, const std::vector<int>& leads, bool failed,
                                     const notices& sent, const snapshot& snap) {
  if (leads.empty() || !trustedForReminders(snap, failed, now)) return std::nullopt;

  const unixParts nowParts = partsOf(now);
  const unixParts windowStart{nowParts.first - kReminderWindowSeconds, nowParts.second};
  // The candidate so far; on equal starts the earlier slot stays.
  const slot* best = nullptr;
  int bestLead = 0;
  for (const slot& s : snap.Slots) {
    if (s.Possible || s.Start <= now) continue;
    if (best != nullptr && s.Start >= best->Start) continue;
    const unixParts start = partsOf(s.Start);
    // Only the smallest lead whose moment has come counts: the larger ones
    // were shown (or missed) before it.
    int lead = 0;
    for (const int d : leads) {
      if (d > 0 && (lead == 0 || d < lead) && minusMinutes(start, d) <= nowParts) lead = d;
    }
    if (lead == 0) continue;
    const unixParts at = minusMinutes(start, lead);
    // Shown within two minutes of its moment or not at all.
    if (at <= windowStart) continue;
    if (sent.contains(perLeadKey(s.Start, lead, snap))) continue;
    best = &s;
    bestLead = lead;
  }
  if (best == nullptr) return std::nullopt;
  const unixParts at = minusMinutes(partsOf(best->Start), bestLead);
  return noticeStart{
      *best, perLeadKey(best->Start, bestLead, snap), bestLead,
      addClamped(clampToInstant(std::chrono::sys_seconds{std::chrono::seconds{at.first}}),
                 std::chrono::nanoseconds{at.second})};
}

namespace {

// Whole minutes from now to t, a part of a minute counting as a whole one
// (a part of a second as a whole second first); 0 when t has passed.
int minutesUntil(instant t, instant now) {
  const unixParts to = partsOf(t);
  const unixParts from = partsOf(now);
  const std::int64_t seconds = to.first - from.first + (to.second > from.second ? 1 : 0);
  const std::int64_t minutes = seconds > 0 ? (seconds + 59) / 60 : -(-seconds / 60);
  return static_cast<int>(std::clamp<std::int64_t>(minutes, 0, INT_MAX));
}

std::string placeLine(std::string_view place, std::string_view group) {
  return std::string(place) + " · " + std::string(group);
}

}  // namespace

balloonText reminderBalloon(std::string_view place, std::string_view group, const slot& s,
                            instant now, int lang) {
  balloonText b;
  b.title =
      tr({"Скоро отключение света", "Скоро відключення світла", "Scheduled outage soon"}, lang);
  b.text = placeLine(place, group) + "\n" +
           std::string(tr({"По графику через ", "За графіком через ", "Scheduled in "}, lang)) +
           minutesLabel(minutesUntil(s.Start, now), lang) + ": " + times(s);
  return b;
}

// --- Changes of the published schedule ----------------------------------------

namespace {

std::string isoDate(std::chrono::local_days date) {
  const std::chrono::year_month_day ymd{date};
  const auto two = [](unsigned n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
  const int year = static_cast<int>(ymd.year());
  return std::to_string(year) + "-" + two(static_cast<unsigned>(ymd.month())) + "-" +
         two(static_cast<unsigned>(ymd.day()));
}

// The day's slots of `snap`, cut to the day, that still end after now.
std::vector<slot> remaining(instant dayStart, const snapshot& snap, instant now) {
  std::vector<slot> out = slotsFor(dayStart, snap.Slots);
  std::erase_if(out, [now](const slot& s) { return s.End <= now; });
  return out;
}

// Equal as the interval list shows them from now on: the part of an outage
// already over does not count, nor a shift by less than a minute.
bool sameAhead(const std::vector<slot>& a, const std::vector<slot>& b, instant now) {
  const auto minute = [](instant t) { return std::chrono::floor<std::chrono::minutes>(t); };
  return std::ranges::equal(a, b, [&](const slot& x, const slot& y) {
    return minute(std::max(x.Start, now)) == minute(std::max(y.Start, now)) &&
           minute(x.End) == minute(y.End) && x.Possible == y.Possible;
  });
}

std::vector<std::string> labels(const std::vector<slot>& slots) {
  std::vector<std::string> out;
  for (const slot& s : slots) out.push_back(intervalLabel(s));
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

std::vector<dayChange> scheduleChange(const snapshot& old, const snapshot& fresh, instant now,
                                      const notices& sent) {
  if (isZero(old.Saved) || isZero(fresh.Saved)) return {};
  if (old.Region.empty() || old.Queue.empty()) return {};
  if (old.Region != fresh.Region || old.Queue != fresh.Queue) return {};

  const auto today = kyivDate(now);
  const auto oldSaved = kyivDate(old.Saved);
  std::vector<dayChange> out;
  for (int tab = 0; tab < 2; ++tab) {
    const auto date = today + std::chrono::days{tab};
    // A schedule saved before the day before could not have held the day:
    // the service publishes a day at the earliest on the day before.
    if (oldSaved < date - std::chrono::days{1}) continue;
    const instant dayStart = kyivZone().fromLocal(localTime{date});
    const std::vector<slot> before = remaining(dayStart, old, now);
    const std::vector<slot> after = remaining(dayStart, fresh, now);
    if (before.size() == after.size() && sameAhead(before, after, now)) continue;
    dayChange change{tab, dayStart, isoDate(date), "", labels(before), labels(after)};
    change.key = fresh.Region + "/" + fresh.Queue + "/" + change.date + "/changed/" +
                 joined(change.after, ",");
    if (sent.contains(change.key)) continue;
    out.push_back(std::move(change));
  }
  return out;
}

std::string changeLines(const std::vector<dayChange>& days, int lang) {
  std::string out;
  for (const dayChange& d : days) {
    if (!out.empty()) out += "\n";
    out += d.tab == 0 ? tr({"Сегодня: ", "Сьогодні: ", "Today: "}, lang)
                      : tr({"Завтра: ", "Завтра: ", "Tomorrow: "}, lang);
    out += d.after.empty()
               ? std::string(tr({"нет опубликованных отключений", "немає опублікованих відключень",
                                 "no published outages"},
                                lang))
               : joined(d.after, ", ");
  }
  return out;
}

balloonText changeBalloon(std::string_view place, std::string_view group,
                          const std::vector<dayChange>& days, int lang) {
  return {std::string(tr({"График изменился", "Графік змінився", "Schedule changed"}, lang)),
          placeLine(place, group) + "\n" + changeLines(days, lang)};
}

// --- The reminder before power returns ------------------------------------------

std::vector<int> returnAlertChoices(int current) {
  std::vector<int> choices(kReturnAlertPresets.begin(), kReturnAlertPresets.end());
  if (std::ranges::find(choices, current) == choices.end()) choices.push_back(current);
  std::ranges::sort(choices);
  return choices;
}

std::string returnKey(instant slotEnd, int minutes, const snapshot& snap) {
  // The outage key's form, of the end: no outage reminder key has "/return/".
  return alertKey(slotEnd, snap) + "/return/" + std::to_string(minutes);
}

std::optional<returnNotice> dueReturn(instant now, int minutes, bool failed, const notices& sent,
                                      const snapshot& snap) {
  if (minutes <= 0 || !trustedForReminders(snap, failed, now)) return std::nullopt;
  const unixParts nowParts = partsOf(now);
  const unixParts windowStart{nowParts.first - kReminderWindowSeconds, nowParts.second};
  const slot* best = nullptr;
  for (const slot& s : snap.Slots) {
    if (s.Possible || s.End <= now) continue;
    if (best != nullptr && s.End >= best->End) continue;
    const unixParts at = minusMinutes(partsOf(s.End), minutes);
    // An outage shorter than the lead has no such moment.
    if (at < partsOf(s.Start) || at > nowParts || at <= windowStart) continue;
    if (sent.contains(returnKey(s.End, minutes, snap))) continue;
    best = &s;
  }
  if (best == nullptr) return std::nullopt;
  const unixParts at = minusMinutes(partsOf(best->End), minutes);
  return returnNotice{
      *best, returnKey(best->End, minutes, snap),
      addClamped(clampToInstant(std::chrono::sys_seconds{std::chrono::seconds{at.first}}),
                 std::chrono::nanoseconds{at.second})};
}

balloonText returnBalloon(std::string_view place, std::string_view group, const slot& s,
                          instant now, int lang) {
  balloonText b;
  b.title = tr({"Скоро включат свет", "Скоро увімкнуть світло", "Power back soon"}, lang);
  b.text = placeLine(place, group) + "\n" +
           std::string(tr({"По графику свет через ", "За графіком світло через ", "Power back in "},
                          lang)) +
           minutesLabel(minutesUntil(s.End, now), lang) + ": " + times(s);
  return b;
}

// --- The battery warning ----------------------------------------------------------

balloonText batteryBalloon(std::string_view place, std::string_view group, const batteryView& view,
                           int lang) {
  balloonText b;
  b.title =
      tr({"Заряда может не хватить", "Заряду може не вистачити", "Battery may run out"}, lang);
  b.text = placeLine(place, group) + "\n" + view.detail;
  return b;
}

// --- Emergency outages reported ------------------------------------------------------

std::string incidentKey(const incidentData& data, const incidentNotice& notice) {
  return data.Region + "/incident/" + notice.URL;
}

std::string fitBalloonField(std::string_view text, std::size_t capacity) {
  const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
  std::size_t units = 0, i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needs = length == 4 ? 2 : 1;  // a surrogate pair beyond the BMP
    if (units + needs > limit || i + length > text.size()) break;
    units += needs;
    i += length;
  }
  return std::string(text.substr(0, i));
}

std::optional<incidentDue> dueIncident(const incidentData& data, instant now, const notices& sent,
                                       std::string_view place, int lang) {
  incidentDue due;
  const incidentNotice* newest = nullptr;
  for (const incidentNotice& notice : data.Notices) {
    if (!active(data, now, notice)) continue;
    std::string key = incidentKey(data, notice);
    if (sent.contains(key)) continue;
    due.keys.push_back(std::move(key));
    if (newest == nullptr || newest->At < notice.At) newest = &notice;
  }
  if (newest == nullptr) return std::nullopt;
  std::string text = std::string(place) + "\n" + newest->Text;
  if (const std::size_t more = due.keys.size() - 1; more > 0) {
    text += "\n" + std::string(tr({"и ещё ", "і ще ", "and "}, lang)) + std::to_string(more) +
            std::string(tr({"", "", " more"}, lang));
  }
  due.text = {fitBalloonField(
                  tr({"Аварийные отключения", "Аварійні відключення", "Emergency outages"}, lang),
                  kBalloonTitleUnits),
              fitBalloonField(text, kBalloonTextUnits)};
  return due;
}

// --- One table of kinds -----------------------------------------------------------

namespace {

std::string_view placeName(const appState& app) {
  return name(city(app.appPrefs.City), app.lang());
}

std::optional<noticeDue> changeDue(const appState& app, const noticeMoment& at) {
  if (at.replaced == nullptr || app.schedule.fetchFailed) return std::nullopt;
  const std::vector<dayChange> days =
      scheduleChange(*at.replaced, app.schedule.currentSnapshot, at.now, app.sentNotices);
  if (days.empty()) return std::nullopt;
  noticeDue due;
  due.text = changeBalloon(placeName(app), app.currentQueue, days, app.lang());
  for (const dayChange& d : days) due.keys.push_back(d.key);
  due.day = days.front().day;
  return due;
}

std::optional<noticeDue> outageDue(const appState& app, const noticeMoment& at) {
  const auto due = dueNotice(at.now, app.appPrefs.AlertLeads, app.schedule.fetchFailed,
                             app.sentNotices, app.schedule.currentSnapshot);
  if (!due) return std::nullopt;
  return noticeDue{
      .text = reminderBalloon(placeName(app), app.currentQueue, due->s, at.now, app.lang()),
      .keys = {due->key}};
}

std::optional<noticeDue> powerBackDue(const appState& app, const noticeMoment& at) {
  const auto due = dueReturn(at.now, app.appPrefs.ReturnAlertMinutes, app.schedule.fetchFailed,
                             app.sentNotices, app.schedule.currentSnapshot);
  if (!due) return std::nullopt;
  return noticeDue{
      .text = returnBalloon(placeName(app), app.currentQueue, due->s, at.now, app.lang()),
      .keys = {due->key}};
}

std::optional<noticeDue> batteryDue(const appState& app, const noticeMoment& at) {
  const powerStatus& status = app.power.status;
  if (!app.appPrefs.PowerLog || !status.battery) return std::nullopt;
  const batteryView view =
      batteryOutlook(at.now, status.percent, status.secondsLeft, app.schedule.fetchFailed,
                     app.sentNotices, app.schedule.currentSnapshot, app.lang());
  if (!view.warn || !view.key) return std::nullopt;
  return noticeDue{.text = batteryBalloon(placeName(app), app.currentQueue, view, app.lang()),
                   .keys = {*view.key}};
}

std::optional<noticeDue> releaseDue(const appState& app, const noticeMoment& at) {
  if (!at.releaseAllowed) return std::nullopt;
  const auto notice =
      onlineNotice(app.online, at.trayIconShown, app.appPrefs.LastReleaseNotice, app.lang());
  if (!notice) return std::nullopt;
  return noticeDue{.text = {notice->title, notice->info},
                   .keys = {app.online.knownRelease.Version}};
}

// Only a read of the region page announces its emergencies, after whatever
// else was due at its tick; a cached page read at start announces nothing.
std::optional<noticeDue> emergencyDue(const appState& app, const noticeMoment& at) {
  const incidentData& data = app.incidents.current;
  if (!app.incidents.unannounced || data.Region != app.region()) return std::nullopt;
  auto due = dueIncident(data, at.now, app.sentNotices, placeName(app), app.lang());
  if (!due) return std::nullopt;
  return noticeDue{.text = std::move(due->text), .keys = std::move(due->keys)};
}

// Where a shown kind is recorded.
enum class recordIn { store, lastRelease };
// What a click on it shows.
enum class clickShows { widget, changedDay, incidentsTab };

struct noticeRow {
  noticeKind kind;
  std::optional<noticeDue> (*due)(const appState&, const noticeMoment&);
  bool ofPlace;   // about the current place's schedule
  bool realtime;  // dropped, not queued, when it cannot show at once
  recordIn record;
  clickShows click;
  // Its own switch in the reminders menu, if any: the preference and the item.
  bool prefs::*on = nullptr;
  triple switchLabel{};
};

// In order of priority. The change comes first: it is due only at the moment
// its download arrives, while a reminder stays due for two minutes and waits
// for the next tick.
constexpr std::array kNoticeRows = {
    noticeRow{noticeKind::scheduleChange,
              changeDue,
              true,
              true,
              recordIn::store,
              clickShows::changedDay,
              &prefs::ChangeNotices,
              {"Сообщать об изменениях графика", "Повідомляти про зміни графіка",
               "Notify when the schedule changes"}},
    noticeRow{noticeKind::outage, outageDue, true, true, recordIn::store, clickShows::widget},
    noticeRow{noticeKind::powerBack, powerBackDue, true, true, recordIn::store, clickShows::widget},
    noticeRow{noticeKind::battery, batteryDue, true, true, recordIn::store, clickShows::widget},
    noticeRow{noticeKind::emergency,
              emergencyDue,
              false,
              false,
              recordIn::store,
              clickShows::incidentsTab,
              &prefs::EmergencyNotices,
              {"Сообщать об аварийных отключениях", "Повідомляти про аварійні відключення",
               "Notify about emergency outages"}},
    noticeRow{noticeKind::release, releaseDue, false, false, recordIn::lastRelease,
              clickShows::widget},
};

const noticeRow* rowOf(noticeKind kind) {
  for (const noticeRow& row : kNoticeRows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<noticeDue> nextNotice(const appState& app, const noticeMoment& at) {
  if (!at.trayIconShown) return std::nullopt;
  const snapshot& snap = app.schedule.currentSnapshot;
  const bool currentPlace = snap.Region == app.region() && snap.Queue == app.currentQueue;
  for (const noticeRow& row : kNoticeRows) {
    if (row.ofPlace && !currentPlace) continue;
    if (row.on != nullptr && !(app.appPrefs.*row.on)) continue;
    auto due = row.due(app, at);
    if (!due) continue;
    due->kind = row.kind;
    due->realtime = row.realtime;
    return due;
  }
  return std::nullopt;
}

std::vector<noticeSwitch> noticeSwitches() {
  std::vector<noticeSwitch> out;
  for (const noticeRow& row : kNoticeRows) {
    if (row.on != nullptr) out.push_back({row.kind, row.on, row.switchLabel});
  }
  return out;
}

bool toggleNoticeSwitch(prefs& p, int index) {
  const std::vector<noticeSwitch> switches = noticeSwitches();
  if (index < 0 || static_cast<std::size_t>(index) >= switches.size()) return false;
  bool& on = p.*switches[static_cast<std::size_t>(index)].on;
  on = !on;
  return true;
}

noticeSave recordNotice(appState& app, const noticeDue& due, instant now) {
  const noticeRow* row = rowOf(due.kind);
  if (row != nullptr && row->record == recordIn::lastRelease) {
    if (!due.keys.empty()) app.appPrefs.LastReleaseNotice = due.keys.front();
    return noticeSave::prefs;
  }
  if (due.kind == noticeKind::emergency) app.incidents.unannounced = false;
  recordShown(app.sentNotices, due.keys, now);
  return noticeSave::store;
}

noticeClick clickOf(const shownNotice& last, instant now) {
  const noticeRow* row = rowOf(last.kind);
  if (row != nullptr && row->click == clickShows::incidentsTab) return {2};
  if (row == nullptr || row->click != clickShows::changedDay || isZero(last.day)) return {};
  for (const int tab : {0, 1}) {
    if (last.day == shownDay(now, tab)) return {tab};
  }
  return {};
}

}  // namespace kestro
