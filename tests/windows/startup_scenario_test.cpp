// Start at sign-in seen from outside: the real KestroTray.exe under Wine
// finds a Run-key value left by an earlier version or another copy, and the
// value is read back with Wine's own reg.exe, apart from the program's code.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "scenario_support.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::testing {
namespace {

// queryWithReg spells out this key and the value name again in its command line, so all of them
// must change together.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"KestroTray";

// The value as `reg query` prints it, or nullopt when it reports none.
std::optional<std::string> queryWithReg() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
    return std::nullopt;
  }
  const ownedHandle reading(readEnd);
  ownedHandle writing(writeEnd);
  // The pipe was created with both ends inheritable; reg.exe needs only the write end, so the read
  // end is taken out of inheritance before the process starts.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  // CreateProcessW may modify the command line in place, so it needs a writable buffer and not a
  // literal.
  std::wstring command =
      L"reg.exe query \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" /v KestroTray";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "reg.exe did not start: " << GetLastError();
    return std::nullopt;
  }
  const ownedHandle child(process.hProcess), thread(process.hThread);
  writing.reset();  // reg.exe holds the only write end: reading ends when it does
  std::string output;
  char piece[512];
  DWORD read = 0;
  // The pipe is drained before the wait below: a child blocked on a full pipe would never exit.
  while (ReadFile(reading.get(), piece, sizeof piece, &read, nullptr) && read > 0) {
    output.append(piece, read);
  }
  WaitForSingleObject(child.get(), 10000);
  // Starts as a failure in case the exit code cannot be read. A child still running after the wait
  // reports STILL_ACTIVE, which is not zero either, so it too ends as nullopt.
  DWORD status = 1;
  GetExitCodeProcess(child.get(), &status);
  if (status != 0) return std::nullopt;

  // "    KestroTray    REG_SZ    <data>"
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto name = line.find("KestroTray");
    // The type is searched for from the name onwards, so lines without both, such as the key's own
    // heading, are skipped. In the sample line above the name starts at 4 and REG_SZ at 18, so the
    // search for data begins at 24 and stops at 28.
    const auto type = line.find("REG_SZ", name == std::string::npos ? 0 : name);
    if (name == std::string::npos || type == std::string::npos) continue;
    const auto data = line.find_first_not_of(' ', type + 6);
    // A value that exists but is empty gives an empty string, distinct from the nullopt of a
    // missing value.
    return data == std::string::npos ? "" : line.substr(data);
  }
  ADD_FAILURE() << "reg.exe printed no value line:\n" << output;
  return std::nullopt;
}

// The value is prepared and put back with plain registry calls.
void putValue(const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const regKey owned(key);
  // The size is in bytes and includes the terminating null: a text of 2 characters is stored as 6
  // bytes. A failed ASSERT leaves only this function, so the test wraps its calls in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// The result is ignored because the value may already be absent.
void removeValue() {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
}

std::wstring upperCase(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The path is quoted so that spaces in it do not split it; the arguments must bring their own
// leading space. D:\Old\Widget.exe with " --startup" becomes "D:\Old\Widget.exe" --startup.
std::wstring commandFor(const std::wstring& path, std::wstring_view arguments) {
  return L"\"" + path + L"\"" + std::wstring(arguments);
}

// Works on the user's actual Run key, so SetUp remembers the value found there and TearDown puts
// it back. Settings, by contrast, go to a temporary folder through the AppData override.
class StartupScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    // The widget is later found by window class alone, so one already open would be mistaken for
    // the program under test.
    ASSERT_EQ(FindWindowW(win::kWindowClass, nullptr), nullptr) << "another instance is running";
    saved_ = queryWithReg();
    prefs p;
    p.RefreshMinutes = 0;  // nothing downloads
    std::filesystem::create_directories(appData_.path() / "KestroTray");
    writeFile(appData_.path() / "KestroTray" / std::string(kSettingsFile), encodePrefs(p));
  }

  void TearDown() override {
    // The program is ended before the value is restored, so that it cannot change the value
    // afterwards.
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
    ASSERT_TRUE(eventually([&] {
      // Stored in the member on each try, so that endProgram later receives the window that was
      // found.
      window_ = FindWindowW(win::kWindowClass, nullptr);
      return window_ && IsWindowVisible(window_);
    })) << "the widget did not appear";
  }

  // Must stay declared before env_, whose initialiser reads its path; members are built in this
  // order and destroyed in reverse.
  tempDir appData_;
  scopedEnv env_{"AppData", appData_.path().string()};
  std::optional<std::string> saved_;
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
};

// Each case stores a value, starts the program and compares what reg.exe then prints. Only a
// normal start may rewrite the value, and only when it names this copy or a file that no longer
// exists.
TEST_F(StartupScenario, NormalStartRenewsThisCopyOrTakesOverAGoneOneAndLeavesTheRest) {
  const std::wstring program = windowsPath(KESTRO_TRAY_EXE).wstring();
  const tempDir folder;
  const std::filesystem::path other = folder.path() / "Other.exe";
  std::ofstream(other) << "MZ";
  const std::wstring ours = commandFor(program, L" --startup");
  // Differs from the current form in letter case as well as in the argument, so the program must
  // recognise its own path regardless of case.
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
    // Checked before the program starts, so that a mistake in storing or reading is not taken for
    // the program's doing.
    ASSERT_EQ(queryWithReg(), narrow(c.stored)) << "reg.exe must read back what was stored";
    ASSERT_NO_FATAL_FAILURE(startAndWaitForWidget(c.arguments));
    EXPECT_EQ(queryWithReg(), narrow(c.after));
    // The next case needs a fresh start: a widget left open would satisfy the window search at
    // once.
    endProgram(process_, window_);
  }
}

}  // namespace
}  // namespace kestro::testing
