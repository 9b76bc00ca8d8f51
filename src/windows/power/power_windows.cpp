/*
 * Follows the power source, logs its changes and shows them in the tooltip and the week view. At
 * start openPowerLog reads the status and the stored log, then startPowerLog writes the first
 * heartbeat and the log; after that the tick and the system's power broadcasts feed in changes
 * until endPowerLog. All of it shares s.app.power, whose recording flag decides whether events are
 * written. The heartbeat file holds the last time the program was known to run, and the next start
 * reads it before writing its own.
 */
#include "power_windows.hpp"

#include <commdlg.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "headline.hpp"
#include "hover_windows.hpp"
#include "kyiv_zone.hpp"
#include "power_log.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "text.hpp"
#include "week_panel.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::win {

namespace {

using namespace std::chrono_literals;

// The age at which powerTick renews the heartbeat.
constexpr auto kHeartbeat = 60s;

#if KESTRO_SYSTEM_SEAMS
// A test build's stand-in for the system: the file named by the variable
// holds "battery PERCENT SECONDS_LEFT" or "mains" on its first line and may
// hold "boot <RFC 3339>" on another. The scenarios rewrite it to drive the
// program; no release build reads it.
std::optional<std::string> seamText() {
  wchar_t name[1024];
  const DWORD length = GetEnvironmentVariableW(L"KESTRO_POWER_SEAM", name, 1024);
  if (length == 0 || length >= 1024) return std::nullopt;
  // Sharing reads, writes and deletion lets a scenario rewrite the file while it is open here.
  const fileHandle file(CreateFileW(name, GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string text(4096, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
    return std::string();
  }
  text.resize(read);
  return text;
}

// "battery 40 3600" gives "battery", "40" and "3600". Trimming on each round means that runs of
// blanks yield no empty words. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    line = trimAsciiSpace(line);
    if (line.empty()) return out;
    const auto end = line.find_first_of(" \t");
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return out;
    line.remove_prefix(end);
  }
}

// The first line that starts with `key`, split into words.
std::vector<std::string_view> seamLine(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = words(text.substr(0, end));
    // The whole first word has to match, so "boot" does not find a line that begins with "booted".
    if (!line.empty() && line[0] == key) return line;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}
#endif

void saveLog(const shell& s) {
  persist(kPowerLogFile, encodePowerLog(s.app.power.log));
}

void heartbeat(shell& s, instant now) {
  s.app.power.lastHeartbeat = now;
  persist(kPowerAliveFile, encodeAlive(now));
}

// Reads the source and, while recording, logs a change of it. True when
// anything the battery line shows changed.
[[nodiscard]] bool readSource(shell& s, instant now) {
  powerState& power = s.app.power;
  const powerStatus next = readPowerStatus();
  // Both comparisons must come before the old status is overwritten. The log takes changes of
  // source, while a repaint follows any difference: a charge going from 80 to 79 repaints and logs
  // nothing.
  const bool changed = next.battery != power.status.battery;
  const bool moved = next != power.status;
  power.status = next;
  if (changed && power.recording) {
    recordEvent(power.log, now, next.battery ? "battery" : "mains");
    saveLog(s);
  }
  return moved;
}

// Loads the stored log, or begins an empty one, and adds this start. power.status must be fresh,
// since its source goes into the start record; both callers read it first. `alive` is the last
// heartbeat of the earlier run, or empty when there is none to count. Saving is left to
// startPowerLog.
void beginRecording(shell& s, instant now, std::optional<instant> alive) {
  powerState& power = s.app.power;
  const std::string bytes = restore(kPowerLogFile);
  power.log = {};
  // An empty read begins a new log without touching the file kept for bad ones.
  if (!bytes.empty()) {
    if (auto read = decodePowerLog(bytes)) {
      power.log = std::move(*read);
    } else {
      // Kept for whoever wants to look at it; a new log begins.
      persist(kBadPowerLogFile, bytes);
    }
  }
  prunePowerLog(power.log, now);
  recordStart(power.log, alive, now, bootTime(now), power.status.battery);
  power.recording = true;
}

}  // namespace

std::optional<batteryView> batteryNow(const shell& s, instant now) {
  const powerState& power = s.app.power;
  // With the log switched off or on mains there is no battery line at all.
  if (!s.app.appPrefs.PowerLog || !power.status.battery) return std::nullopt;
  return batteryOutlook(now, power.status.percent, power.status.secondsLeft,
                        s.app.schedule.fetchFailed, s.app.sentNotices,
                        s.app.schedule.currentSnapshot, s.app.lang());
}

powerStatus readPowerStatus() {
#if KESTRO_SYSTEM_SEAMS
  if (const auto seam = seamText()) {
    powerStatus out;
    const auto line = seamLine(*seam, "battery");
    if (!line.empty()) {
      out.battery = true;
      // A word that is not a number becomes -1, and a missing one leaves the default.
      if (line.size() > 1) out.percent = readDecimal<int>(line[1], sign::allowed).value_or(-1);
      if (line.size() > 2) {
        out.secondsLeft = readDecimal<std::int64_t>(line[2], sign::allowed).value_or(-1);
      }
    }
    return out;
  }
#endif
  SYSTEM_POWER_STATUS status{};
  if (!GetSystemPowerStatus(&status)) return {};
  powerStatus out;
  // Windows reports 0 for battery, 1 for mains and 255 for unknown. Unknown counts as mains here,
  // so a doubtful reading does not log an outage.
  out.battery = status.ACLineStatus == 0;
  // An unknown charge is reported as 255 and leaves the default in place.
  if (status.BatteryLifePercent <= 100) out.percent = status.BatteryLifePercent;
  if (status.BatteryLifeTime != static_cast<DWORD>(-1)) out.secondsLeft = status.BatteryLifeTime;
  return out;
}

instant bootTime(instant now) {
#if KESTRO_SYSTEM_SEAMS
  if (const auto seam = seamText()) {
    const auto line = seamLine(*seam, "boot");
    if (line.size() > 1) {
      if (const auto read = parseRfc3339(line[1])) return read->at;
    }
  }
#endif
  // The uptime counted back from now: 3,600,000 ms of ticks puts the start of the system one hour
  // ago.
  return addClamped(now, -std::chrono::nanoseconds{std::chrono::milliseconds{GetTickCount64()}});
}

void openPowerLog(shell& s) {
  const instant now = clockNow();
  s.app.power.status = readPowerStatus();
  if (s.app.appPrefs.PowerLog) {
    // The heartbeat of the earlier run has to be read here, because startPowerLog overwrites it.
    beginRecording(s, now, decodeAlive(restore(kPowerAliveFile)));
  } else if (auto read = decodePowerLog(restore(kPowerLogFile))) {
    // Not recording: what was recorded is still shown, and left as it is.
    s.app.power.log = std::move(*read);
  }
}

void startPowerLog(shell& s) {
  if (!s.app.power.recording) return;
  // The heartbeat first: a log that shows this start has it beside it.
  heartbeat(s, clockNow());
  saveLog(s);
}

void powerTick(shell& s) {
  const instant now = clockNow();
  // The tick repaints only when the clock says so; the battery line is
  // repainted when the charge or the source moves.
  if (readSource(s, now)) invalidate(s);
  // A heartbeat exactly 60 seconds old is already due: after one at 12:00:00 the next is written
  // by the first tick from 12:01:00 on.
  if (s.app.power.recording &&
      !(s.app.power.lastHeartbeat > addClamped(now, -std::chrono::nanoseconds{kHeartbeat}))) {
    heartbeat(s, now);
  }
}

void onPowerBroadcast(shell& s, WPARAM event) {
  const instant now = clockNow();
  powerState& power = s.app.power;
  switch (event) {
    // Saved at once, since the program may not run again if power is lost during sleep.
    case PBT_APMSUSPEND:
      if (power.recording) {
        recordEvent(power.log, now, "suspend");
        saveLog(s);
      }
      break;
    case PBT_APMRESUMEAUTOMATIC:
      // Read directly and not through readSource, because the resume event carries the source
      // itself; readSource could log the same change a second time.
      power.status = readPowerStatus();
      if (power.recording) {
        recordEvent(power.log, now, "resume", power.status.battery ? "battery" : "mains");
        saveLog(s);
        heartbeat(s, now);
      }
      break;
    // readSource logs a change of source by itself. Its answer is dropped because the repaint
    // below follows anyway.
    case PBT_APMPOWERSTATUSCHANGE:
      (void)readSource(s, now);
      break;
    default:
      // Other broadcasts change nothing shown here, so they skip the repaint.
      return;
  }
  invalidate(s);
}

void endPowerLog(shell& s) {
  // The flag is cleared below, so a second call ends here and one run logs one exit.
  if (!s.app.power.recording) return;
  recordEvent(s.app.power.log, clockNow(), "exit");
  s.app.power.recording = false;
  saveLog(s);
}

void keepScheduleDays(shell& s) {
  const snapshot& snap = s.app.schedule.currentSnapshot;
  // Days are kept from a schedule whose last fetch did not fail and which belongs to the current
  // region and group. Otherwise another place's hours would stand beside this one's outages.
  if (!s.app.power.recording || s.app.schedule.fetchFailed) return;
  if (snap.Region != s.app.region() || snap.Queue != s.app.currentQueue) return;
  keepDays(s.app.power.log, snap, clockNow());
  saveLog(s);
}

// Starts with a line break so that it can be appended to a tooltip; with no battery view the empty
// result adds nothing.
std::string batteryTooltip(const shell& s, instant now) {
  const auto view = batteryNow(s, now);
  if (!view) return {};
  std::string out = "\n" + view->title;
  if (!view->detail.empty()) out += "\n" + view->detail;
  return out;
}

// --- the tray commands ------------------------------------------------------

void showPowerWeek(shell& s) {
  // The panels exclude one another, so the others close before the week opens.
  s.settingsOpen = s.groupPickerOpen = s.themePanelOpen = false;
  s.weekOpen = true;
  s.weekFocus = s.weekHover = -1;
  s.navHover = 0;
  // The state is already set, so a hidden widget comes up with the week in it.
  if (s.widgetVisible) {
    redrawSettings(s);
  } else {
    show(s);
  }
}

void togglePowerLog(shell& s) {
  prefs& p = s.app.appPrefs;
  p.PowerLog = !p.PowerLog;
  savePrefs(p);
  const instant now = clockNow();
  if (p.PowerLog) {
    // A run that starts now: no heartbeat of an earlier one belongs to it.
    s.app.power.status = readPowerStatus();
    beginRecording(s, now, std::nullopt);
    startPowerLog(s);
  } else {
    // What was recorded stays; its last run ends cleanly here.
    endPowerLog(s);
  }
  invalidate(s);
}

void savePowerCsv(shell& s) {
  const int lang = s.app.lang();
  const instant now = clockNow();
  const powerLog& log = s.app.power.log;
  // Built before the dialog opens: the log can grow while the dialog runs its message loop, and
  // the file holds what stood at the command.
  const std::string csv = outagesCsv(powerOutages(log.Events, now), log, lang);

  const std::wstring title = wide(tr({"Сохранить CSV", "Зберегти CSV", "Save as CSV"}, lang));
  const std::wstring filter =
      wide(tr({"Таблица CSV (*.csv)", "Таблиця CSV (*.csv)", "CSV table (*.csv)"}, lang));
  std::wstring filters = filter;
  // A filter is a label and a pattern, each ended by a zero, with one more zero to close the list.
  // The last one comes from c_str().
  filters.push_back(L'\0');
  filters += L"*.csv";
  filters.push_back(L'\0');
  // Counted in characters, as nMaxFile expects.
  constexpr DWORD kFileBuffer = 32768;
  std::wstring file(kFileBuffer, L'\0');
  const std::wstring suggested = L"power-log-" + wide(dateKey(kyivDate(now))) + L".csv";
  // What the buffer holds at the start is the name the dialog offers; the zeros after it end the
  // text.
  std::copy(suggested.begin(), suggested.end(), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = s.mainWindow;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileBuffer;
  dialog.lpstrTitle = title.c_str();
  // The dialog asks about overwriting, which is why CREATE_ALWAYS below can replace a file without
  // a question. OFN_NOCHANGEDIR keeps browsing from moving the process's current directory.
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  dialog.lpstrDefExt = L"csv";
  bool picked = false;
  {
    const modalScope modal(s);
    const fileDialogCalls& calls = fileDialog();
    picked = calls.save && calls.save(&dialog) != FALSE;
  }
  if (!picked) return;  // cancelled, or no dialog: nothing to write

  // c_str() is read up to the first zero, so the unused rest of the buffer does not reach the
  // path.
  const fileHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // A write that stops short counts as a failure too.
  const bool ok =
      out && WriteFile(out.get(), csv.data(), static_cast<DWORD>(csv.size()), &written, nullptr) &&
      written == csv.size();
  if (!ok) {
    // An open handle means that the failure came after CreateFileW.
    const error e = win32Error(out ? "WriteFile" : "CreateFileW", GetLastError());
    messageBox(s,
               std::string(tr({"Не удалось сохранить файл.", "Не вдалося зберегти файл.",
                               "The file could not be saved."},
                              lang)) +
                   "\n" + e.text,
               MB_OK | MB_ICONWARNING);
  }
}

// --- the week view ----------------------------------------------------------

void closePowerWeek(shell& s) {
  s.weekOpen = false;
  // -1 stands for no cell, so the next opening starts with nothing focused or hovered.
  s.weekFocus = s.weekHover = -1;
  s.navHover = 0;
  redrawSettings(s);
}

int movePowerWeek(int, int) {
  return kWeekCsvId;  // the one control takes the focus
}

void activatePowerWeek(shell& s, int cell) {
  // The CSV button is the one cell that acts; other ids are ignored.
  if (cell == kWeekCsvId) savePowerCsv(s);
}

}  // namespace kestro::win
