// The power log's Record command on a real window under Wine: what it
// writes to AppData at once, turned on and turned off.

#include <windows.h>

#include <gtest/gtest.h>

#include "main_windows.hpp"
#include "power_log.hpp"
#include "power_windows.hpp"
#include "test_support.hpp"

namespace {

using namespace kestro;

class PowerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    s_.app.appPrefs.PowerLog = false;
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.Power"));
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  std::filesystem::path stored(std::string_view name) const {
    return appData_.path() / "KestroTray" / std::string(name);
  }

  // The last event of the log file, "" when there is none or it does not read.
  std::string lastStoredEvent() const {
    const auto log = decodePowerLog(kestro::testing::readFile(stored(kPowerLogFile)));
    return log && !log->Events.empty() ? log->Events.back().Event : "";
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  win::shell s_;
};

// A PC that loses its power right after Record is turned on must still
// have the run's start and a heartbeat on disk to reckon the outage from.
TEST_F(PowerRecord, TurningItOnWritesTheStartAndTheHeartbeatAndOffWritesTheEnd) {
  win::togglePowerLog(s_);
  EXPECT_TRUE(s_.app.power.recording);
  EXPECT_EQ(lastStoredEvent(), "start");
  EXPECT_TRUE(decodeAlive(kestro::testing::readFile(stored(kPowerAliveFile))).has_value());

  win::togglePowerLog(s_);
  EXPECT_FALSE(s_.app.power.recording);
  EXPECT_EQ(lastStoredEvent(), "exit");
}

}  // namespace
