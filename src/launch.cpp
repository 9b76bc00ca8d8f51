/*
 * Turns process arguments into small records. The cleanup and worker command lines are matched by
 * exact length and position, and a mismatch gives an empty record whose flag stays false. An
 * ordinary start also goes through the cleanup check, so a malformed cleanup line leaves the
 * program visible. The show countdown keeps no state: the caller passes the returned ticks back
 * in.
 */
#include "launch.hpp"

#include <limits>

#include "text.hpp"

namespace kestro {

namespace {

bool validMode(std::string_view mode) {
  return mode == "tray" || mode == "show";
}

}  // namespace

bool validUpdateStage(std::string_view name) {
  if (!name.starts_with(kUpdateStagePrefix)) return false;
  auto digits = name.substr(kUpdateStagePrefix.size());
  return !digits.empty() && digits.size() <= 10 &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

cleanupArgs updateCleanupArgs(processArgs args) {
  if (args.size() != 5 || args[1] != kUpdateCleanSwitch || !validUpdateStage(args[2]) ||
      !validMode(args[4])) {
    return {};
  }
  auto pid = readDecimal<std::int64_t>(args[3], sign::allowed);
  // Windows process ids are 32-bit; a larger number would name another process.
  if (!pid || *pid <= 0 || *pid > std::numeric_limits<std::uint32_t>::max()) return {};
  return {true, args[2], static_cast<std::uint32_t>(*pid), args[4]};
}

bool updateResumeQuiet(processArgs args) {
  auto cleanup = updateCleanupArgs(args);
  return cleanup.found && cleanup.mode == "tray";
}

// Looks at the switch alone, so a worker line with a bad mode still counts here, while
// updateWorkerArgs returns run = false for it.
bool isUpdateWorker(processArgs args) {
  return args.size() >= 2 && (args[1] == kUpdateWorkerSwitch || args[1] == kRollbackWorkerSwitch);
}

workerArgs updateWorkerArgs(processArgs args) {
  if (!isUpdateWorker(args) || args.size() != 5 || !validMode(args[4])) return {};
  auto pid = readDecimal<std::int64_t>(args[2], sign::allowed);
  if (!pid) return {};
  return {true, args[1] == kRollbackWorkerSwitch, *pid, args[3], args[4]};
}

launchOptions launchFromArgs(processArgs args) {
  launchOptions options;
  options.atSignIn = args.size() >= 2 && args[1] == kStartupSwitch;
  options.hidden = !options.atSignIn &&
                   ((args.size() >= 2 && args[1] == kTraySwitch) || updateResumeQuiet(args));
  return options;
}

// Starting from 3, successive calls return 2, 1, then 0 with show set unless the widget is already
// visible; after that 0 stays 0.
pendingShow pendingShowTick(int ticks, bool trayIconShown, bool widgetVisible) {
  if (ticks <= 0) return {ticks, false};
  if (trayIconShown) return {0, false};
  return {ticks - 1, ticks == 1 && !widgetVisible};
}

}  // namespace kestro
