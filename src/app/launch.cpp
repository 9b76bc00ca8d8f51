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

std::string updateStageName(std::uint32_t number) {
  return std::string(kUpdateStagePrefix) + std::to_string(number);
}

bool validUpdateName(std::string_view name) {
  constexpr std::string_view kEnding = ".exe";
  return name.size() > kEnding.size() &&
         name.find_first_of(std::string_view(":/\\\0", 4)) == std::string_view::npos &&
         equalsIgnoringAsciiCase(name.substr(name.size() - kEnding.size()), kEnding);
}

std::vector<std::string> updateWorkerCommand(bool rollback, std::uint32_t pid,
                                             std::string_view programName, bool tray) {
  return {std::string(rollback ? kRollbackWorkerSwitch : kUpdateWorkerSwitch), std::to_string(pid),
          std::string(programName), tray ? "tray" : "show"};
}

std::vector<std::string> updateRestartArgs(std::string_view stagePath, std::uint32_t workerPid,
                                           std::string_view mode) {
  while (!stagePath.empty() && (stagePath.back() == '\\' || stagePath.back() == '/')) {
    stagePath.remove_suffix(1);
  }
  const auto separator = stagePath.find_last_of("\\/");
  const std::string_view stage =
      separator == std::string_view::npos ? stagePath : stagePath.substr(separator + 1);
  return {std::string(kUpdateCleanSwitch), std::string(stage), std::to_string(workerPid),
          std::string(mode)};
}

std::string quoteArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the
    // quote itself escaped.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  // The closing quote follows: trailing backslashes must not escape it.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string windowsCommandLine(std::string_view program, std::span<const std::string> args) {
  // The program path is read up to the next quote without escapes, and a
  // Windows path holds no quote: quoting it whole is always right.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& each : args) line += " " + quoteArgument(each);
  return line;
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

bool isUpdateWorker(processArgs args) {
  return args.size() >= 2 && (args[1] == kUpdateWorkerSwitch || args[1] == kRollbackWorkerSwitch);
}

workerArgs updateWorkerArgs(processArgs args) {
  if (!isUpdateWorker(args) || args.size() != 5 || !validMode(args[4])) return {};
  auto pid = readDecimal<std::int64_t>(args[2], sign::allowed);
  if (!pid) return {};
  return {true, args[1] == kRollbackWorkerSwitch, *pid, args[3], args[4]};
}

std::expected<void, error> updateFinish(std::expected<void, error> staged, const workerSteps& steps,
                                        std::string_view backupPath) {
  // Every way down to the restart below leaves the old program in place.
  std::expected<void, error> result = std::move(staged);
  if (result) {
    if (auto replaced = steps.replace(stagedFile::verified); !replaced) {
      result = fail("не удалось заменить EXE (старая версия сохранена): " + replaced.error().text);
    } else if (auto started = steps.start(); started) {
      return {};
    } else if (auto restored = steps.replace(stagedFile::previous); !restored) {
      // Neither version is known to be whole in place: start nothing.
      return fail("новая версия не запустилась, резервная копия здесь: " + std::string(backupPath) +
                  " (" + restored.error().text + ")");
    } else {
      result = fail("новая версия не запустилась, старая восстановлена: " + started.error().text);
    }
  }
  // Here `result` always holds the failure that led back to the old program.
  if (auto again = steps.start(); !again) {
    return fail(result.error().text + "\nстарую версию открой вручную: " + again.error().text);
  }
  return result;
}

launchOptions launchFromArgs(processArgs args) {
  launchOptions options;
  options.atSignIn = args.size() >= 2 && args[1] == kStartupSwitch;
  options.hidden = !options.atSignIn &&
                   ((args.size() >= 2 && args[1] == kTraySwitch) || updateResumeQuiet(args));
  return options;
}

pendingShow pendingShowTick(int ticks, bool trayIconShown, bool widgetVisible) {
  if (ticks <= 0) return {ticks, false};
  if (trayIconShown) return {0, false};
  return {ticks - 1, ticks == 1 && !widgetVisible};
}

}  // namespace kestro
