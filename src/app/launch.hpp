#pragma once
// The portable half of process entry: what the command line asks for, and
// the command lines and names by which an update passes from the running
// program to the worker and back. Arguments are UTF-8, element 0 the program
// path.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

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
// The staging folder named by a random number.
std::string updateStageName(std::uint32_t number);

// A program file name the worker may replace: a bare name (no folder, no
// drive), longer than its ".exe" ending, which may be in any letter case.
bool validUpdateName(std::string_view name);

// The four arguments that start the worker: the switch, the process to wait
// for, the program file's bare name and the mode the restart takes.
std::vector<std::string> updateWorkerCommand(bool rollback, std::uint32_t pid,
                                             std::string_view programName, bool tray);

// The four arguments the worker gives the program it starts, so that it
// removes the staging folder (the last element of `stagePath`) once the
// worker with process id `workerPid` has ended.
std::vector<std::string> updateRestartArgs(std::string_view stagePath, std::uint32_t workerPid,
                                           std::string_view mode);

// A command line that the C runtime and CommandLineToArgvW split back into
// `program` and `args` exactly: arguments with blanks or quotes are quoted,
// and backslashes doubled only where they come before a quote.
std::string quoteArgument(std::string_view argument);
std::string windowsCommandLine(std::string_view program, std::span<const std::string> args);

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

// The worker's last steps, once the package has been checked and the new
// image and a copy of the old program lie in the staging folder (`staged`
// says whether that went well). `replace` moves one of them over the program
// file; `start` starts the program file with the restart command line. The
// old program is started again after every failure that left it in place or
// could put it back, so that one program is left running wherever that can
// be done; the error says what the user must know. `backupPath` names the
// copy of the old program for when it could not be put back.
enum class stagedFile { verified, previous };
struct workerSteps {
  std::function<std::expected<void, error>(stagedFile)> replace;
  std::function<std::expected<void, error>()> start;
};
[[nodiscard]] std::expected<void, error> updateFinish(std::expected<void, error> staged,
                                                      const workerSteps& steps,
                                                      std::string_view backupPath);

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
