// Starts the real KestroTray.exe under Wine and checks the single-instance
// contract: a second start shows the first instance's widget or ends quietly,
// as its command line says, and always exits with status 0.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scenario_support.hpp"
#include "test_support.hpp"

namespace {

using namespace std::chrono_literals;

// Starts the program with the given arguments; returns its process handle.
HANDLE start(const std::wstring& arguments) {
  return kestro::testing::startProgram(KESTRO_TRAY_EXE, arguments);
}

// Runs a second start to its end and returns its exit status.
DWORD runToEnd(const std::wstring& arguments) {
  HANDLE process = start(arguments);
  if (!process) return 0xFFFFFFFF;
  DWORD status = 0xFFFFFFFF;
  if (WaitForSingleObject(process, 15000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return status;
}

template <class Predicate>
bool eventually(Predicate predicate) {
  return kestro::testing::eventually(predicate, 8s);
}

HWND widget() {
  return FindWindowW(L"KestroTray.Ladan.Main", nullptr);
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(widget(), nullptr) << "another instance is already running";
    first_ = start(L"--tray");
    ASSERT_NE(first_, nullptr);
    ASSERT_TRUE(eventually([] { return widget() != nullptr; }));
    window_ = widget();
    EXPECT_FALSE(IsWindowVisible(window_));
  }

  void TearDown() override {
    if (!first_) return;
    PostMessageW(window_, WM_QUIT, 0, 0);
    if (WaitForSingleObject(first_, 10000) != WAIT_OBJECT_0) TerminateProcess(first_, 1);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(first_, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(first_);
  }

  // Hides the widget again the way Alt+F4 does.
  void hideWidget() {
    SendMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindowVisible(window_));
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  HANDLE first_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(SingleInstance, SecondStartShowsOrStaysQuietAsItsCommandLineSays) {
  struct secondStart {
    const wchar_t* arguments;
    bool shows;
  };
  const secondStart cases[] = {
      {L"--tray", false},
      {L"--kestro-update-clean .kestro-update-12 4321 tray", false},
      {L"", true},
      {L"--startup", true},
      {L"--startup --tray", true},
      {L"--TRAY", true},
      {L"--kestro-update-clean .kestro-update-12 4321 Tray", true},
      {L"--kestro-update-clean .kestro-update-12 0 tray", true},
      {L"--kestro-update-clean .kestro-update-12 tray", true},
  };
  for (const secondStart& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "second start with \"" << std::filesystem::path(c.arguments).string() << "\"");
    EXPECT_EQ(runToEnd(c.arguments), 0u);
    if (c.shows) {
      EXPECT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }));
      hideWidget();
    } else {
      std::this_thread::sleep_for(700ms);
      EXPECT_FALSE(IsWindowVisible(window_));
    }
    EXPECT_EQ(widget(), window_) << "the second start must not create a window of its own";
  }
}

// The defaults are not written until the user changes something; only the
// empty record of reminders shown is, and the power log with its heartbeat.
TEST_F(SingleInstance, FirstStartWritesNoSettings) {
  const auto record = appData_.path() / "KestroTray" / "outage-notices-v2.json";
  const auto alive = appData_.path() / "KestroTray" / "power-alive";
  ASSERT_TRUE(eventually(
      [&] { return std::filesystem::exists(record) && std::filesystem::exists(alive); }));
  std::vector<std::string> files;
  for (const auto& each : std::filesystem::directory_iterator(appData_.path() / "KestroTray")) {
    files.push_back(each.path().filename().string());
  }
  std::ranges::sort(files);
  EXPECT_EQ(files,
            (std::vector<std::string>{"outage-notices-v2.json", "power-alive", "power-log.json"}));
  EXPECT_EQ(kestro::testing::readFile(record), "{}");
}

TEST(Worker, UpdateWorkerSwitchEndsAtOnceWithoutWindow) {
  for (const wchar_t* arguments :
       {L"--kestro-update-worker", L"--kestro-rollback-worker 1 x.exe maybe"}) {
    EXPECT_EQ(runToEnd(arguments), 0u);
    EXPECT_EQ(widget(), nullptr);
  }
}

}  // namespace
