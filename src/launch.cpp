#include "launch.hpp"

#include <limits>
#include <optional>

namespace kestro {

namespace {

bool validMode(std::string_view mode) {
  return mode == "tray" || mode == "show";
}

// A decimal integer with an optional sign, as the worker writes process ids.
std::optional<std::int64_t> readDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  constexpr auto kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > kLimit) return std::nullopt;
  }
  if (!negative && magnitude == kLimit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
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
  auto pid = readDecimal(args[3]);
  // Windows process ids are 32-bit; a larger number would name another process.
  if (!pid || *pid <= 0 || *pid > std::numeric_limits<std::uint32_t>::max()) return {};
  return {true, args[2], static_cast<std::uint32_t>(*pid), args[4]};
}

bool updateResumeQuiet(processArgs args) {
  auto cleanup = updateCleanupArgs(args);
  return cleanup.found && cleanup.mode == "tray";
}

bool isUpdateWorker(processArgs args) {
  return args.size() >= 2 && (args[1] == kUpdateWorkerSwitch || args[1] == kRollbackWorkerSwitch);
}

workerArgs updateWorkerArgs(processArgs args) {
  if (!isUpdateWorker(args) || args.size() != 5 || !validMode(args[4])) return {};
  auto pid = readDecimal(args[2]);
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

}  // namespace kestro
