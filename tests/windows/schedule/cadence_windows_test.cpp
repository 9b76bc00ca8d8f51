// The refresh cycle on a real window under Wine: a download against the
// loopback stand-in (started by the test run on 127.0.0.1:47443) comes back
// through the result queue and message 0x8002 and lands in AppData.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cadence_windows.hpp"
#include "http_windows.hpp"
#include "main_windows.hpp"
#include "test_support.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;

// Runs the window's messages until `done` or the time is up.
template <class Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds limit = 20s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  MSG message{};
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
  return done();
}

class RefreshCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_.moduleHandle = GetModuleHandleW(nullptr);
    shell_.scheduleClient = std::make_shared<winhttpClient>();
    ASSERT_TRUE(win::createMainWindow(shell_, L"KestroTray.Test.Cadence"));
    app().appPrefs.City = "kyiv";
    app().currentQueue = "3.1";
    win::reloadSchedule(shell_);
  }

  void TearDown() override {
    DestroyWindow(shell_.mainWindow);
    shell_.mainWindow = nullptr;
  }

  appState& app() { return shell_.app; }
  scheduleState& schedule() { return shell_.app.schedule; }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  win::shell shell_;
};

TEST_F(RefreshCycle, DownloadReachesTheWindowAndTheSnapshotFile) {
  win::refresh(shell_);
  EXPECT_TRUE(schedule().fetching);
  ASSERT_TRUE(pumpUntil([&] { return !schedule().fetching; }));

  EXPECT_FALSE(schedule().fetchFailed);
  EXPECT_EQ(schedule().currentSnapshot.Region, "kyiv");
  EXPECT_EQ(schedule().currentSnapshot.Queue, "3.1");
  EXPECT_FALSE(schedule().currentSnapshot.Slots.empty());
  auto file = appData_.path() / "KestroTray" / "queue-kyiv-3.1.json";
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(decodeSnapshot(kestro::testing::readFile(file)), schedule().currentSnapshot);
}

TEST_F(RefreshCycle, ResultOfAnEarlierPlaceIsDropped) {
  app().appPrefs.RefreshMinutes = 0;  // no automatic download of the new group
  win::refresh(shell_);
  // The user switches to another group while the download runs; its result
  // still arrives, through the queue and the window, and changes nothing.
  app().currentQueue = "4.2";
  win::reloadSchedule(shell_);
  pumpUntil([&] { return false; }, 1s);
  EXPECT_EQ(app().scheduleDownloads.waiting(), 0u);
  EXPECT_EQ(schedule().currentSnapshot, snapshot{});
  EXPECT_FALSE(schedule().fetching);
  EXPECT_FALSE(schedule().fetchFailed);
  EXPECT_FALSE(std::filesystem::exists(appData_.path() / "KestroTray" / "queue-kyiv-4.2.json"));
}

TEST_F(RefreshCycle, ExitWithADownloadRunningEndsItsTask) {
  win::refresh(shell_);
  ASSERT_TRUE(schedule().download.handle().has_value());
  const cancelHandle running = *schedule().download.handle();
  // The window's end cancels the download and waits for its task, and
  // nothing reaches a queue that is gone; stopping again changes nothing.
  DestroyWindow(shell_.mainWindow);
  shell_.mainWindow = nullptr;
  EXPECT_TRUE(running.cancelled());
  app().downloads.stop();
  // Messages the task posted before the end find a window that is gone.
  pumpUntil([] { return false; }, 200ms);
}

}  // namespace
