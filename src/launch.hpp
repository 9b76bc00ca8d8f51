#pragma once
// The portable half of process entry: what the command line asks for.
// Arguments are UTF-8, element 0 the program path.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestro {

using processArgs = std::span<const std::string>;

inline constexpr std::string_view kStartupSwitch = "--startup";
inline constexpr std::string_view kTraySwitch = "--tray";
inline constexpr std::string_view kUpdateWorkerSwitch = "--kestro-update-worker";
inline constexpr std::string_view kRollbackWorkerSwitch = "--kestro-rollback-worker";
inline constexpr std::string_view kUpdateCleanSwitch = "--kestro-update-clean";
inline constexpr std::string_view kUpdateStagePrefix = ".kestro-update-";

// ".kestro-update-" followed by 1 to 10 ASCII digits, nothing else.
bool validUpdateStage(std::string_view name);

// The restart command line a worker gives the program it starts:
// --kestro-update-clean STAGE PID MODE, exactly.
struct cleanupArgs {
  bool found = false;
  std::string stage;
  std::uint32_t pid = 0;  // the worker's process id, positive
  std::string mode;       // "tray" or "show"
};
cleanupArgs updateCleanupArgs(processArgs args);
// A restart after an update that asked to stay in the tray.
bool updateResumeQuiet(processArgs args);

// The process was started as the update (or rollback) worker; it does that
// work and ends, whatever else the command line holds.
bool isUpdateWorker(processArgs args);

// What a worker command line asks for: it runs only with exactly four
// arguments after the program path, a decimal process id and a known mode.
struct workerArgs {
  bool run = false;
  bool rollback = false;
  std::int64_t pid = 0;  // as written; the wait refuses ids below 1
  std::string programName;
  std::string mode;
};
workerArgs updateWorkerArgs(processArgs args);

struct launchOptions {
  bool atSignIn = false;  // started by the sign-in entry: shown, registration not renewed
  bool hidden = false;    // tray icon only
};
launchOptions launchFromArgs(processArgs args);

// A hidden start counts ticks down to showing the widget, so that a program
// without a tray icon can never run out of reach; once the icon exists the
// count stops for good.
struct pendingShow {
  int ticks = 0;
  bool show = false;
};
pendingShow pendingShowTick(int ticks, bool trayIconShown, bool widgetVisible);

}  // namespace kestro
