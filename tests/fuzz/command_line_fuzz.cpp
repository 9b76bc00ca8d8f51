// libFuzzer target for the command line: the input is split on NUL bytes into
// arguments, element 0 the program path. Each reading of it keeps the
// promises of its header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launch.hpp"

namespace {

using namespace kestro;

bool knownMode(std::string_view mode) {
  return mode == "tray" || mode == "show";
}

// A second, independent statement of the rule for stage names: the prefix followed by one to ten
// ASCII digits.
bool looksLikeStage(std::string_view name) {
  if (!name.starts_with(kUpdateStagePrefix)) return false;
  const auto digits = name.substr(kUpdateStagePrefix.size());
  return !digits.empty() && digits.size() <= 10 &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> list;
  for (std::size_t start = 0;;) {
    const auto end = input.find('\0', start);
    // For the last piece end is npos, and substr cuts the oversized length down to what is left.
    // Empty input still gives one empty argument, and a trailing NUL adds another.
    list.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const processArgs args(list);

  for (const auto& arg : list) {
    if (validUpdateStage(arg) != looksLikeStage(arg)) std::abort();
  }

  const cleanupArgs cleanup = updateCleanupArgs(args);
  if (cleanup.found) {
    if (args.size() != 5 || args[1] != kUpdateCleanSwitch) std::abort();
    if (cleanup.pid < 1 || !validUpdateStage(cleanup.stage) || cleanup.stage != args[2]) {
      std::abort();
    }
    if (!knownMode(cleanup.mode) || cleanup.mode != args[4]) std::abort();
  } else if (!cleanup.stage.empty() || cleanup.pid != 0 || !cleanup.mode.empty()) {
    // A command line that is not a cleanup must leave the fields empty, since the check of
    // launch.hidden below reads cleanup.mode without asking found.
    std::abort();
  }
  if (updateResumeQuiet(args) != (cleanup.found && cleanup.mode == "tray")) std::abort();

  const workerArgs worker = updateWorkerArgs(args);
  if (worker.run) {
    // An accepted worker line has exactly five elements, with the program name in element 3 and
    // the mode in element 4.
    if (!isUpdateWorker(args) || args.size() != 5 || !knownMode(worker.mode)) std::abort();
    if (worker.rollback != (args[1] == kRollbackWorkerSwitch)) std::abort();
    if (worker.programName != args[3] || worker.mode != args[4]) std::abort();
  } else if (worker.rollback || worker.pid != 0 || !worker.programName.empty()) {
    std::abort();
  }

  const std::string_view first = args.size() >= 2 ? std::string_view(args[1]) : "";
  const launchOptions launch = launchFromArgs(args);
  // The sign-in switch takes precedence: with it hidden stays false, otherwise either the tray
  // switch or a cleanup in tray mode sets it.
  if (launch.atSignIn != (first == kStartupSwitch)) std::abort();
  if (launch.hidden != (!launch.atSignIn && (first == kTraySwitch || cleanup.mode == "tray"))) {
    std::abort();
  }
  return 0;
}
