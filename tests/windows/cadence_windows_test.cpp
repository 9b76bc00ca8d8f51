// The refresh cycle on a real window under Wine: a download against the
// loopback stand-in (started by the test run on 127.0.0.1:47443) comes back
// through the result queue and message 0x8002 and lands in AppData.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cadence_windows.hpp"
#include "main_windows.hpp"
#include "settings.hpp"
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
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = win::wnd;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KestroTray.Test.Cadence";
    RegisterClassExW(&windowClass);
    win::mainWindow = CreateWindowExW(0, windowClass.lpszClassName, L"test", WS_POPUP, 0, 0, 440,
                                      475, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(win::mainWindow, nullptr);
    appPrefs = prefs{};
    appPrefs.City = "kyiv";
    win::currentQueue = "3.1";
    win::reloadSchedule("kyiv", "3.1");
  }

  void TearDown() override {
    cancelFetch(win::schedule);
    DestroyWindow(win::mainWindow);
    win::mainWindow = nullptr;
    // Let any task still running post into a closed window and finish.
    pumpUntil([] { return false; }, 200ms);
    while (scheduleResults().tryTake()) {
    }
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
};

TEST_F(RefreshCycle, DownloadReachesTheWindowAndTheSnapshotFile) {
  win::refresh();
  EXPECT_TRUE(win::schedule.fetching);
  ASSERT_TRUE(pumpUntil([] { return !win::schedule.fetching; }));

  EXPECT_FALSE(win::schedule.fetchFailed);
  EXPECT_EQ(win::schedule.currentSnapshot.Region, "kyiv");
  EXPECT_EQ(win::schedule.currentSnapshot.Queue, "3.1");
  EXPECT_FALSE(win::schedule.currentSnapshot.Slots.empty());
  auto file = appData_.path() / "KestroTray" / "queue-kyiv-3.1.json";
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(decodeSnapshot(kestro::testing::readFile(file)), win::schedule.currentSnapshot);
}

TEST_F(RefreshCycle, ResultOfAnEarlierPlaceIsDropped) {
  appPrefs.RefreshMinutes = 0;  // no automatic download of the new group
  win::refresh();
  std::uint64_t oldTicket = win::schedule.fetchTicket;
  // The user switches to another group while the download runs.
  win::currentQueue = "4.2";
  win::reloadSchedule("kyiv", "4.2");
  ASSERT_TRUE(pumpUntil([] { return scheduleResults().size() == 0; }));
  pumpUntil([] { return false; }, 500ms);
  EXPECT_TRUE(win::schedule.currentSnapshot.Slots.empty());
  EXPECT_FALSE(win::schedule.fetchFailed);

  // A late successful result with the old ticket changes nothing either.
  snapshot late{"kyiv", "3.1", std::chrono::system_clock::now(), {}};
  scheduleResults().push(result{oldTicket, late, std::nullopt});
  PostMessageW(win::mainWindow, win::kMsgScheduleResult, 0, 0);
  ASSERT_TRUE(pumpUntil([] { return scheduleResults().size() == 0; }));
  EXPECT_EQ(win::schedule.currentSnapshot, snapshot{});
  EXPECT_FALSE(std::filesystem::exists(appData_.path() / "KestroTray" / "queue-kyiv-4.2.json"));
}

}  // namespace
