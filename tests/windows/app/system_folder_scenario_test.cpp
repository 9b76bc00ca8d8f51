// The program takes the DLLs it loads after its start from the system folder
// alone: a copy of the real KestroTray.exe, in a folder beside DLLs named
// winhttp.dll, oleacc.dll and comdlg32.dll that leave a marker when loaded
// (as someone could leave them in a downloads folder), downloads the
// schedule, answers a screen reader and opens a file dialog, and none of the
// planted DLLs is loaded.
//
// Wine prefers its builtin DLLs to a DLL of the same name in the program's
// folder, which would make the test pass whatever the program does. Its
// environment (tests/CMakeLists.txt) has Wine load native DLLs of those
// names first, as Windows does, and the first test proves that it does.

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scenario_support.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "widget_fixture.hpp"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kWinhttp = L"winhttp.dll";
constexpr const wchar_t* kOleacc = L"oleacc.dll";
constexpr const wchar_t* kComdlg32 = L"comdlg32.dll";

// The file a planted DLL leaves beside itself when it is loaded.
fs::path markerOf(const fs::path& dll) {
  return fs::path(dll.wstring() + L".loaded");
}

class SystemFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prepareScenarios("system folder", KESTRO_SCREENSHOT_DIR);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }

  void SetUp() override {
    planted_ = readFile(windowsPath(KESTRO_PLANTED_DLL));
    ASSERT_FALSE(planted_.empty()) << "no DLL to plant";
  }
  void TearDown() override { endProgram(process_, window_); }

  fs::path plant(const fs::path& folder, const wchar_t* name) const {
    fs::create_directories(folder);
    writeFile(folder / name, planted_);
    return folder / name;
  }

  fs::path programFolder() const { return folder_.path() / "Downloads"; }
  fs::path settingsFolder() const { return appData_.path() / "KestroTray"; }

  // A copy of the program with the planted DLLs beside it, started from its
  // own folder (the current folder too) with its widget shown, in English.
  void startBesidePlanted() {
    ASSERT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "another instance is running";
    for (const wchar_t* name : {kWinhttp, kOleacc, kComdlg32}) plant(programFolder(), name);
    const fs::path program = programFolder() / "KestroTray.exe";
    writeFile(program, readFile(windowsPath(KESTRO_TRAY_EXE)));
    prefs p;
    p.City = "kyiv";
    p.Queues["kyiv"] = "3.1";
    p.Lang = 2;
    fs::create_directories(settingsFolder());
    writeFile(settingsFolder() / std::string(kSettingsFile), encodePrefs(p));

    std::wstring line = L"\"" + program.wstring() + L"\"";
    const std::wstring folder = programFolder().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &started))
        << "CreateProcessW failed: " << GetLastError();
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    ASSERT_TRUE(eventually(
        [&] {
          window_ = FindWindowW(kWindowClass, nullptr);
          return window_ && IsWindowVisible(window_);
        },
        20s))
        << "the widget did not appear";
    ASSERT_TRUE(drawn(window_)) << "the widget is not on the screen";
  }

  bool loaded(const wchar_t* name) const { return fs::exists(markerOf(programFolder() / name)); }

  std::string planted_;
  tempDir folder_;
  tempDir appData_;
  scopedEnv env_{"AppData", appData_.path().string()};
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

// Without this the scenario below would pass whatever the program did.
TEST_F(SystemFolder, WineLoadsAPlantedDllWhereTheSearchReachesIt) {
  ASSERT_NE(std::getenv("WINEDLLOVERRIDES"), nullptr)
      << "run through CTest, whose environment has Wine prefer native DLLs";
  const fs::path folder = folder_.path() / "control";
  const fs::path dll = plant(folder, kWinhttp);
  const DLL_DIRECTORY_COOKIE searched = AddDllDirectory(folder.c_str());
  ASSERT_NE(searched, nullptr);
  const HMODULE module = LoadLibraryExW(kWinhttp, nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS);
  RemoveDllDirectory(searched);
  ASSERT_NE(module, nullptr) << "the planted DLL does not load: " << GetLastError();
  FreeLibrary(module);
  EXPECT_TRUE(fs::exists(markerOf(dll))) << "the planted DLL leaves no marker";
}

TEST_F(SystemFolder, DllsBesideTheProgramAreNeverLoaded) {
  ASSERT_NO_FATAL_FAILURE(startBesidePlanted());

  // The schedule's download at start: the delay-loaded WinHTTP.
  const fs::path cache = settingsFolder() / cacheName(city("kyiv").region, "3.1");
  const bool downloaded = eventually([&] { return fs::exists(cache); }, 30s);
  EXPECT_FALSE(loaded(kWinhttp));
  // A program that loaded a DLL of a stranger's cannot be trusted to answer.
  ASSERT_TRUE(downloaded) << "nothing was downloaded";

  // A screen reader's query: COM and Active Accessibility, bound at run time.
  IAccessible* acc = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_CLIENT),
                                       __uuidof(IAccessible), reinterpret_cast<void**>(&acc)),
            S_OK);
  long children = 0;
  EXPECT_EQ(acc->get_accChildCount(&children), S_OK);
  acc->Release();
  // The system's stand-in object for a window has no children: these are the widget's own.
  EXPECT_GT(children, 1) << "the widget's own object did not answer";
  EXPECT_FALSE(loaded(kOleacc));

  // A file dialog: "Power log" → "Save as CSV…" of the tray menu, comdlg32.
  clickAt(centre(trayCell(0)), button::right);
  ASSERT_TRUE(openMenu()) << "a right click on the icon opens no menu";
  // Open widget, settings, refresh, other outages, the power log; its
  // submenu opens at "Show the week", then "Record" and "Save as CSV…".
  ASSERT_TRUE(menuKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN}));
  ASSERT_TRUE(menuChoose());
  HWND dialog = nullptr;
  const bool opened = eventually(
      [&] {
        dialog = FindWindowW(L"#32770", L"Save as CSV");
        return dialog && IsWindowVisible(dialog);
      },
      20s);
  EXPECT_FALSE(loaded(kComdlg32));
  ASSERT_TRUE(opened) << "no save dialog";
  ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == dialog; }))
      << "the dialog is not in front";
  sendKeys({VK_ESCAPE});
  EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); })) << "the dialog stays";
}

}  // namespace
}  // namespace kestro::testing
