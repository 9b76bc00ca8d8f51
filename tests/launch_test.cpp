/*
 * Checks how a command line, given as a list of strings with the program path first, becomes
 * launch options, a cleanup request or a worker's job. One large table sends the same line through
 * launchFromArgs, isUpdateWorker and updateCleanupArgs, so a row fixes what the three make of it
 * together. Smaller tests look at the values read out, the stage name rule and the countdown after
 * a hidden start. The tests share no state and can run in any order.
 */
#include "launch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kestro {
namespace {

// Element 0 is the program path, as in argv, so the first real argument lands at index 1. The
// Cyrillic folder name puts non-ASCII bytes in front of what is read.
std::vector<std::string> commandLine(std::initializer_list<const char*> arguments) {
  std::vector<std::string> all{"C:\\Users\\Олена\\KestroTray.exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// The first argument decides: `x --tray` sets nothing, and `--startup --tray` sets atSignIn but
// not hidden. Case counts, so `--TRAY` is ignored. A well-formed cleanup line sets hidden when it
// ends in `tray`; with `show` it is still a cleanup, but not hidden.
TEST(Launch, CommandLines) {
  struct launchCase {
    // An initializer_list does not own its strings. The arrays behind these lists live as long as
    // `cases`, because the rows are initialised in place.
    std::initializer_list<const char*> arguments;
    bool atSignIn, hidden, worker, cleanup;
  };
  // Process ids stop at 4294967295, the largest 32-bit value: that row passes, while 4294967296 is
  // refused, as are 0, a minus sign, a trailing letter and an empty string.
  const launchCase cases[] = {
      {{}, false, false, false, false},
      {{"--startup"}, true, false, false, false},
      {{"--tray"}, false, true, false, false},
      {{"--TRAY"}, false, false, false, false},
      {{"/tray"}, false, false, false, false},
      {{"x", "--tray"}, false, false, false, false},
      {{"--startup", "--tray"}, true, false, false, false},
      {{"--tray", "--startup"}, false, true, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "123", "tray"}, false, true, false, true},
      {{"--kestro-update-clean", ".kestro-update-42", "123", "show"}, false, false, false, true},
      {{"--kestro-update-clean", ".kestro-update-4294967295", "4294967295", "tray"},
       false,
       true,
       false,
       true},
      {{"--kestro-update-clean", ".kestro-update-42", "123", "Tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "0", "tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "-5", "tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "12a", "tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "", "tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "4294967296", "tray"},
       false,
       false,
       false,
       false},
      {{"--kestro-update-clean", ".kestro-update-42", "99999999999999999999", "tray"},
       false,
       false,
       false,
       false},
      {{"--kestro-update-clean", ".kestro-update-42", "tray"}, false, false, false, false},
      {{"--kestro-update-clean", ".kestro-update-42", "123", "tray", "x"},
       false,
       false,
       false,
       false},
      {{"--kestro-update-clean", "sub/.kestro-update-42", "123", "tray"},
       false,
       false,
       false,
       false},
      {{"--kestro-update-clean", ".kestro-update-", "123", "tray"}, false, false, false, false},
      {{"--Kestro-update-clean", ".kestro-update-42", "123", "tray"}, false, false, false, false},
      {{"x", "--kestro-update-clean", ".kestro-update-42", "123"}, false, false, false, false},
      {{"--kestro-update-worker"}, false, false, true, false},
      {{"--kestro-rollback-worker", "12", "KestroTray.exe", "show"}, false, false, true, false},
      {{"--kestro-update-worker", "--tray"}, false, false, true, false},
      {{"--tray", "--kestro-update-worker"}, false, true, false, false},
      {{"--KESTRO-UPDATE-WORKER"}, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto args = commandLine(c.arguments);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    auto options = launchFromArgs(args);
    EXPECT_EQ(options.atSignIn, c.atSignIn);
    EXPECT_EQ(options.hidden, c.hidden);
    EXPECT_EQ(isUpdateWorker(args), c.worker);
    EXPECT_EQ(updateCleanupArgs(args).found, c.cleanup);
  }
  // A worker check needs more than the program path.
  std::vector<std::string> alone{"--kestro-update-worker"};
  EXPECT_FALSE(isUpdateWorker(alone));
}

// A line that passes hands over its stage and mode unchanged and its id as a number. One bad field
// empties the others too: with id 0 the stage and mode come back empty, so a caller cannot pick up
// half of a refused line.
TEST(Launch, CleanupValues) {
  auto args = commandLine({"--kestro-update-clean", ".kestro-update-7", "4012", "tray"});
  auto cleanup = updateCleanupArgs(args);
  EXPECT_TRUE(cleanup.found);
  EXPECT_EQ(cleanup.stage, ".kestro-update-7");
  EXPECT_EQ(cleanup.pid, 4012u);
  EXPECT_EQ(cleanup.mode, "tray");
  EXPECT_TRUE(updateResumeQuiet(args));

  auto bad =
      updateCleanupArgs(commandLine({"--kestro-update-clean", ".kestro-update-7", "0", "tray"}));
  EXPECT_EQ(bad.stage, "");
  EXPECT_EQ(bad.pid, 0u);
  EXPECT_EQ(bad.mode, "");

  // Numbers that do not fit must not wrap around to name another process.
  for (const char* pid : {"18446744073709551617", "4294967297", "9223372036854775808"}) {
    // Cut to 64 bits, 18446744073709551617 (2^64 + 1) would become 1, and so would 4294967297
    // (2^32 + 1) cut to 32 bits.
    EXPECT_FALSE(
        updateCleanupArgs(commandLine({"--kestro-update-clean", ".kestro-update-1", pid, "tray"}))
            .found)
        << pid;
  }
}

// A valid name is the exact lower-case prefix and then one to ten digits: 1234567890 passes with
// ten, 12345678901 fails with eleven. A folder in front or a slash behind makes it invalid.
TEST(Launch, StageNames) {
  struct stageCase {
    std::string_view name;
    bool valid;
  };
  const stageCase cases[] = {
      {".kestro-update-1", true},
      {".kestro-update-1234567890", true},
      {".kestro-update-0", true},
      {".kestro-update-", false},
      {".kestro-update-12345678901", false},
      {".kestro-update-12a4", false},
      {".kestro-update--1", false},
      {".kestro-update-1/", false},
      {"x/.kestro-update-1", false},
      {"x\\.kestro-update-1", false},
      {".KESTRO-update-1", false},
      {"kestro-update-1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validUpdateStage(c.name), c.valid) << c.name;
}

// A worker line has exactly three values after its flag: the id, the program name, and `tray` or
// `show` in lower case. A line that breaks this leaves run and rollback false and the id 0.
TEST(Launch, WorkerArguments) {
  struct workerCase {
    std::initializer_list<const char*> arguments;
    bool run, rollback;
    std::int64_t pid;
  };
  const workerCase cases[] = {
      {{"--kestro-update-worker", "123", "KestroTray.exe", "tray"}, true, false, 123},
      {{"--kestro-rollback-worker", "123", "KestroTray.exe", "show"}, true, true, 123},
      // The wait itself refuses ids below 1 with its own message.
      {{"--kestro-update-worker", "0", "KestroTray.exe", "show"}, true, false, 0},
      {{"--kestro-update-worker", "x", "KestroTray.exe", "show"}, false, false, 0},
      {{"--kestro-update-worker", "18446744073709551617", "KestroTray.exe", "show"},
       false,
       false,
       0},
      {{"--kestro-update-worker", "123", "KestroTray.exe", "Show"}, false, false, 0},
      {{"--kestro-update-worker", "123", "KestroTray.exe"}, false, false, 0},
      {{"--kestro-update-worker", "123", "KestroTray.exe", "show", "x"}, false, false, 0},
      {{"--kestro-update-clean", "123", "KestroTray.exe", "show"}, false, false, 0},
  };
  for (const auto& c : cases) {
    auto worker = updateWorkerArgs(commandLine(c.arguments));
    EXPECT_EQ(worker.run, c.run) << *c.arguments.begin();
    EXPECT_EQ(worker.rollback, c.rollback);
    EXPECT_EQ(worker.pid, c.pid);
    if (worker.run) {
      EXPECT_EQ(worker.programName, "KestroTray.exe");
    }
  }
}

// From 3 the count goes to 2, then 1, then 0 with show set, which is the third tick. A tray icon
// or a window already visible drops the count to 0 without showing, and a count of 0 stays there.
TEST(PendingShow, AHiddenStartShowsOnTheThirdTickOnlyWithoutATrayIcon) {
  struct tickCase {
    int ticks;
    bool iconShown, visible;
    pendingShow expected;
  };
  const tickCase cases[] = {
      {3, false, false, {2, false}}, {2, false, false, {1, false}},
      {1, false, false, {0, true}},  {1, false, true, {0, false}},  // shown meanwhile by the user
      {0, false, false, {0, false}}, {2, true, false, {0, false}},  // the icon arrived: never
  };
  // The message prints the three inputs run together: 100 means one tick left, no icon, not
  // visible.
  for (const tickCase& c : cases) {
    const pendingShow next = pendingShowTick(c.ticks, c.iconShown, c.visible);
    EXPECT_EQ(next.ticks, c.expected.ticks) << c.ticks << c.iconShown << c.visible;
    EXPECT_EQ(next.show, c.expected.show) << c.ticks << c.iconShown << c.visible;
  }
}

}  // namespace
}  // namespace kestro
