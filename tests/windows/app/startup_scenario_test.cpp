// Start at sign-in seen from outside: the real KestroTray.exe under Wine
// finds a Run-key value left by an earlier version or another copy, and the
// value is read back with Wine's own reg.exe, apart from the program's code.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "scenario_support.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::testing {
namespace {

// Stores a command line under the current user's Run key, starts the program against it and
// compares what signInEntry() reads afterwards with the value expected. The fixture carries the
// state: SetUp saves the value it finds and writes settings into a temporary AppData folder, a
// start fills process_ and window_, and TearDown ends the program before it puts the value back,
// so that nothing rewrites the value after that.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"KestroTray";

// The value is prepared and put back with plain registry calls.
void putValue(const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const regKey owned(key);
  // The size is in bytes and counts the terminating zero: a text of 10 units is stored as 22
  // bytes.
  ASSERT_EQ(RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void removeValue() {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
}

std::wstring upperCase(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The caller supplies the space before the arguments; empty arguments leave just the quoted path.
std::wstring commandFor(const std::wstring& path, std::wstring_view arguments) {
  return L"\"" + path + L"\"" + std::wstring(arguments);
}

class StartupScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FindWindowW(win::kWindowClass, nullptr), nullptr) << "another instance is running";
    saved_ = signInEntry();
    prefs p;
    p.RefreshMinutes = 0;  // nothing downloads
    std::filesystem::create_directories(appData_.path() / "KestroTray");
    writeFile(appData_.path() / "KestroTray" / std::string(kSettingsFile), encodePrefs(p));
  }

  void TearDown() override {
    endProgram(process_, window_);
    if (saved_) {
      putValue(wide(*saved_));
    } else {
      removeValue();
    }
  }

  // Starts the program and waits for its widget: by then its start-up has
  // dealt with the sign-in value.
  void startAndWaitForWidget(const std::wstring& arguments) {
    process_ = startProgram(KESTRO_TRAY_EXE, arguments);
    ASSERT_NE(process_, nullptr);
    // Each poll stores its result in window_, which endProgram gets later. A window can exist
    // before it is shown, hence both conditions.
    ASSERT_TRUE(eventually([&] {
      window_ = FindWindowW(win::kWindowClass, nullptr);
      return window_ && IsWindowVisible(window_);
    })) << "the widget did not appear";
  }

  tempDir appData_;
  // Built from appData_, so it must stay declared after it.
  scopedEnv env_{"AppData", appData_.path().string()};
  std::optional<std::string> saved_;
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(StartupScenario, NormalStartRenewsThisCopyOrTakesOverAGoneOneAndLeavesTheRest) {
  const std::wstring program = windowsPath(KESTRO_TRAY_EXE).wstring();
  const tempDir folder;
  const std::filesystem::path other = folder.path() / "Other.exe";
  std::ofstream(other) << "MZ";
  const std::wstring ours = commandFor(program, L" --startup");
  // Differs from `ours` in letter case and in the argument, so a renewal has to recognise the path
  // whatever its case and rewrite the whole command.
  const std::wstring older = commandFor(upperCase(program), L" --tray");
  const std::wstring gone = commandFor(L"D:\\Old\\Widget.exe", L" --startup");
  const std::wstring another = commandFor(other.wstring(), L" --tray");
  const struct {
    const char* what;
    std::wstring stored;
    const wchar_t* arguments;
    std::wstring after;
  } cases[] = {
      {"this copy in the older form, normal start", older, L"", ours},
      {"this copy in the older form, started at sign-in", older, L"--startup", older},
      {"a copy that is gone, normal start", gone, L"", ours},
      {"a copy that exists, normal start", another, L"", another},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(putValue(c.stored));
    ASSERT_EQ(signInEntry(), narrow(c.stored)) << "reg.exe must read back what was stored";
    ASSERT_NO_FATAL_FAILURE(startAndWaitForWidget(c.arguments));
    EXPECT_EQ(signInEntry(), narrow(c.after));
    // The next case must meet no running instance: startAndWaitForWidget would find that one's
    // window in place of the new one.
    endProgram(process_, window_);
  }
}

}  // namespace
}  // namespace kestro::testing
