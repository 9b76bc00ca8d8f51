/*
 * Checks how command lines are read and built for a quiet start, the worker and the clean-up, how
 * the worker ends when a replacement or a start fails, and when a hidden window is shown after
 * all. Tables of literal cases drive most tests. The parsing tests take their argument lists from
 * commandLine, which puts a program path first, while the hand-off test feeds built arguments back
 * into the parsers, so both ends must agree on one format. The ending of an update is played with
 * scripted callbacks instead of real files and processes.
 */
#include "launch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestro {
namespace {

// Element zero is the program path, as in a real argument list, so a case names only what follows
// it. The path holds Cyrillic letters.
std::vector<std::string> commandLine(std::initializer_list<const char*> arguments) {
  std::vector<std::string> all{"C:\\Users\\Олена\\KestroTray.exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// Puts each line through launchFromArgs, isUpdateWorker and updateCleanupArgs. A flag counts only
// as the first argument and in its exact letter case: `--TRAY` and `x --tray` set nothing, and of
// `--startup --tray` only the first is obeyed.
TEST(Launch, CommandLines) {
  struct launchCase {
    std::initializer_list<const char*> arguments;
    // `hidden` is also set by a clean-up line that ends in `tray`, but not by one that ends in
    // `show`. `worker` depends on the first argument alone, so a worker flag with missing or wrong
    // values still counts.
    bool atSignIn, hidden, worker, cleanup;
  };
  // A clean-up line is taken whole or not at all: the flag, a valid stage name, a process id from
  // 1 to 4294967295, and `tray` or `show`, with nothing after them. 4294967295 is accepted and
  // 4294967296 is not. A refused line is not hidden either, even if its last word is `tray`. The
  // number in the stage name need not match the process id.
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
    // The joined line identifies the failing row, since the checks below print only two booleans.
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
  // Here the flag stands at index zero, the place of the program path, and is therefore not read
  // as an argument.
  EXPECT_FALSE(isUpdateWorker(alone));
}

// An accepted line yields its stage, process id and mode; a refused one leaves them all empty or
// zero, so nothing can be taken from a line that was only partly right.
TEST(Launch, CleanupValues) {
  auto args = commandLine({"--kestro-update-clean", ".kestro-update-7", "4012", "tray"});
  auto cleanup = updateCleanupArgs(args);
  EXPECT_TRUE(cleanup.found);
  EXPECT_EQ(cleanup.stage, ".kestro-update-7");
  EXPECT_EQ(cleanup.pid, 4012u);
  EXPECT_EQ(cleanup.mode, "tray");
  // Takes the full argument list, not the parsed result, and answers true here because the mode is
  // `tray`.
  EXPECT_TRUE(updateResumeQuiet(args));

  // Only the process id is wrong, yet the stage and the mode, both valid by themselves, must come
  // back empty too.
  auto bad =
      updateCleanupArgs(commandLine({"--kestro-update-clean", ".kestro-update-7", "0", "tray"}));
  EXPECT_EQ(bad.stage, "");
  EXPECT_EQ(bad.pid, 0u);
  EXPECT_EQ(bad.mode, "");

  // Numbers that do not fit must not wrap around to name another process.
  for (const char* pid : {"18446744073709551617", "4294967297", "9223372036854775808"}) {
    // 18446744073709551617 is 2^64 + 1 and 4294967297 is 2^32 + 1, so cutting either to 64 or 32
    // bits would give process 1. 9223372036854775808 is 2^63, one more than a signed 64-bit number
    // can hold.
    EXPECT_FALSE(
        updateCleanupArgs(commandLine({"--kestro-update-clean", ".kestro-update-1", pid, "tray"}))
            .found)
        << pid;
  }
}

// A stage name is the exact lower-case prefix followed by one to ten digits. Eleven digits, a
// sign, a letter or a path separator refuse it, so an accepted name is a single folder name and
// cannot lead into another folder.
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

// A program name is a bare file name with at least one character before `.exe`, the extension
// being matched in any letter case. A drive colon or either kind of slash refuses it, because the
// name must not carry a path.
TEST(Launch, ProgramNames) {
  struct nameCase {
    std::string_view name;
    bool valid;
  };
  // The name with a zero byte needs its length given: 6 letters, the zero and 8 more characters
  // make 15. Without it the view would stop at `Kestro`, and the case would test a missing
  // extension instead.
  const nameCase cases[] = {
      {"KestroTray.exe", true},
      {"Мой віджет.EXE", true},
      {"a.Exe", true},
      {".exe", false},
      {"KestroTray", false},
      {"KestroTray.exe.bak", false},
      {"KestroTray.ex", false},
      {"C:KestroTray.exe", false},
      {"bin\\KestroTray.exe", false},
      {"bin/KestroTray.exe", false},
      {"\\KestroTray.exe", false},
      {std::string_view("Kestro\0Tray.exe", 15), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validUpdateName(c.name), c.valid) << c.name;
}

// The hand-off's command lines: what the installer gives the worker, what
// the worker gives the program it starts, and how both are quoted.
TEST(Launch, HandOffCommandLines) {
  // The largest 32-bit number has ten digits, just the most validUpdateStage accepts, so a name
  // made from any 32-bit number passes that check.
  EXPECT_EQ(updateStageName(0), ".kestro-update-0");
  EXPECT_EQ(updateStageName(4294967295u), ".kestro-update-4294967295");
  EXPECT_TRUE(validUpdateStage(updateStageName(4294967295u)));

  // The first argument chooses between the update and the rollback flag, and the last one becomes
  // `tray` or `show`. The program path is not part of the result; windowsCommandLine puts it in
  // front.
  EXPECT_EQ(updateWorkerCommand(false, 4012, "My Tray.exe", true),
            (std::vector<std::string>{"--kestro-update-worker", "4012", "My Tray.exe", "tray"}));
  EXPECT_EQ(updateWorkerCommand(true, 7, "KestroTray.exe", false),
            (std::vector<std::string>{"--kestro-rollback-worker", "7", "KestroTray.exe", "show"}));

  const std::vector<std::string> restart{"--kestro-update-clean", ".kestro-update-42", "99",
                                         "show"};
  // Either slash, a trailing separator or no parent folder at all must reduce to the same bare
  // name, since updateCleanupArgs refuses a stage that contains a separator.
  for (const char* stage : {"C:\\Apps\\.kestro-update-42", "Z:/tmp/a b/.kestro-update-42/",
                            ".kestro-update-42", "C:\\Apps\\.kestro-update-42\\"}) {
    EXPECT_EQ(updateRestartArgs(stage, 99, "show"), restart) << stage;
  }
  // The restart command line is one the program takes for a clean-up.
  std::vector<std::string> line{"C:\\Apps\\KestroTray.exe"};
  // The arguments come without a program path, so one is placed before them to form the list the
  // new program would see.
  const std::vector<std::string> args =
      updateRestartArgs("C:\\Apps\\.kestro-update-42", 99, "tray");
  line.insert(line.end(), args.begin(), args.end());
  EXPECT_TRUE(updateCleanupArgs(line).found);
  EXPECT_TRUE(updateResumeQuiet(line));

  struct quoteCase {
    std::string_view argument, quoted;
  };
  // Quotes are added around empty text and around text with a space, a tab or a quote. Backslashes
  // are doubled only before a quote, the closing one included: `C:\no space\` ends in two, while
  // `C:\plain\` stays unquoted and keeps one. In `x \"y` the backslash becomes two and the quote
  // gains its own, which makes three before the quote.
  const quoteCase quoting[] = {
      {"--kestro-update-worker", "--kestro-update-worker"},
      {"My Tray.exe", "\"My Tray.exe\""},
      {"", "\"\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\no space\\", "\"C:\\no space\\\\\""},
      {"C:\\plain\\", "C:\\plain\\"},
      {"back\\\\slash two", "\"back\\\\slash two\""},
      {"x \\\"y", "\"x \\\\\\\"y\""},
  };
  for (const auto& c : quoting) EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;

  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\Kestro\\KestroTray.exe",
                               updateWorkerCommand(false, 12, "Kestro Tray.exe", false)),
            "\"C:\\Program Files\\Kestro\\KestroTray.exe\" --kestro-update-worker 12 "
            "\"Kestro Tray.exe\" show");
  // The program path is quoted even without a space in it, unlike the arguments, and an empty
  // argument list leaves no trailing space.
  EXPECT_EQ(windowsCommandLine("C:\\K.exe", {}), "\"C:\\K.exe\"");
}

// Stricter than isUpdateWorker, which is content with the flag: here the process id, the program
// name and an exact `tray` or `show` must follow, and nothing else. A line can therefore name a
// worker and still not be run.
TEST(Launch, WorkerArguments) {
  struct workerCase {
    std::initializer_list<const char*> arguments;
    bool run, rollback;
    // Signed and 64 bits wide. It stays 0 for a refused line, so 0 alone does not tell a refusal
    // from a literal `0`; `run` does.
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

// How the worker ends once the package is checked: each case scripts the
// outcomes of the replacements and starts in the order they happen.
TEST(UpdateFinish, OneProgramIsLeftRunningWherePossible) {
  using outcome = std::expected<void, error>;
  const outcome ok;
  // The stated return type makes the result an outcome, which gives both arms of the conditionals
  // in the steps below one type.
  const auto failed = [](const char* text) -> outcome { return fail(text); };
  struct finishCase {
    const char* what;
    // The result of the package check, handed to updateFinish. When it failed, no file is replaced
    // and the old program is started straight away.
    outcome staged;
    // Used up from front to back, one outcome for each call of the matching step.
    std::vector<outcome> replaces, starts;
    std::string calls;  // v: new image in place, p: old one back, s: start
    std::optional<std::string> err;
  };
  // An error is returned even where the old program runs again. In `vsps` the new image goes in,
  // its start fails, the old one is put back and started, and the text still reports the first
  // failure. In `vsp` the restore fails too, so nothing more is started and the message names the
  // backup file. If starting the old program fails as well, that is added on a second line.
  // Success and a locked file both read `vs`; `err` tells them apart.
  const finishCase cases[] = {
      {"the new version starts", ok, {ok}, {ok}, "vs", std::nullopt},
      {"the package failed its check: the old program again",
       failed("подпись пакета не совпадает. Обновление отменено"),
       {},
       {ok},
       "s",
       "подпись пакета не совпадает. Обновление отменено"},
      {"the program file is locked",
       ok,
       {failed("Sharing violation.")},
       {ok},
       "vs",
       "не удалось заменить EXE (старая версия сохранена): Sharing violation."},
      {"the new version does not start and the old one is put back",
       ok,
       {ok, ok},
       {failed("Bad EXE format."), ok},
       "vsps",
       "новая версия не запустилась, старая восстановлена: Bad EXE format."},
      {"nor could the old one be put back: nothing is started",
       ok,
       {ok, failed("Access denied.")},
       {failed("Bad EXE format.")},
       "vsp",
       "новая версия не запустилась, резервная копия здесь: C:\\A\\.kestro-update-1\\previous.bak "
       "(Access denied.)"},
      {"the old program does not start again either",
       ok,
       {failed("Sharing violation.")},
       {failed("File not found.")},
       "vs",
       "не удалось заменить EXE (старая версия сохранена): Sharing violation.\n"
       "старую версию открой вручную: File not found."},
      {"after a restore, the old program does not start",
       ok,
       {ok, ok},
       {failed("Bad EXE format."), failed("File not found.")},
       "vsps",
       "новая версия не запустилась, старая восстановлена: Bad EXE format.\n"
       "старую версию открой вручную: File not found."},
  };
  for (const finishCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string calls;
    std::size_t replaces = 0, starts = 0;
    // Each step logs its letter and then takes the next scripted outcome. A call beyond the script
    // fails with `unexpected` instead of reading past the vector, and its extra letter shows up in
    // `calls`.
    const workerSteps steps{
        [&](stagedFile which) {
          calls += which == stagedFile::verified ? "v" : "p";
          return replaces < c.replaces.size() ? c.replaces[replaces++] : failed("unexpected");
        },
        [&] {
          calls += "s";
          return starts < c.starts.size() ? c.starts[starts++] : failed("unexpected");
        }};
    const outcome result = updateFinish(c.staged, steps, "C:\\A\\.kestro-update-1\\previous.bak");
    // One comparison covers which steps ran, how often and in what order.
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(result.has_value(), !c.err.has_value());
    // A mismatch has been reported just above; the guard keeps the texts from being read when one
    // side has none.
    if (!result && c.err) {
      EXPECT_EQ(result.error().text, *c.err);
    }
  }
}

// Without an icon the count runs 3, 2, 1, 0, and the tick that reaches 0 asks for the window
// unless it is already visible. An icon ends the count at once, from 2 straight to 0, and a count
// of 0 stays there without asking again.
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
  for (const tickCase& c : cases) {
    const pendingShow next = pendingShowTick(c.ticks, c.iconShown, c.visible);
    EXPECT_EQ(next.ticks, c.expected.ticks) << c.ticks << c.iconShown << c.visible;
    EXPECT_EQ(next.show, c.expected.show) << c.ticks << c.iconShown << c.visible;
  }
}

}  // namespace
}  // namespace kestro
