/*
 * Manages the per-user Run value that starts the program at sign-in, and reads whether Windows
 * apps use the light theme. A status check reads the stored command, finds the running program's
 * path and compares the two; a change goes through the same path lookup, then checks the file and
 * writes the value. Nothing is cached: each call opens the registry key afresh and closes it on
 * return. Failures travel up as errors, and the functions that take the shell turn them into
 * message boxes.
 */
#include "startup_windows.hpp"

#include <shellapi.h>

#include <array>

#include "startup.hpp"
#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kStartupValueName[] = L"KestroTray";

// Only a file that Windows says is gone counts as missing; a drive that is
// not ready or a folder we may not read could still hold it.
bool missingFile(std::string_view path) {
  if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// A plain file: not a folder, a link or junction, or a device.
bool regularFile(std::string_view path) {
  // The attributes are those of the path itself, not of a link's target, so a link shows its
  // reparse flag here. A path that cannot be queried counts as not regular.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  constexpr DWORD kSpecial =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return (data.dwFileAttributes & kSpecial) == 0;
}

// A missing key or value counts as success, so turning the registration off twice is harmless.
std::expected<void, error> removeStartup() {
  auto key = registryOpen(kRunKey, KEY_SET_VALUE);
  if (!key) {
    if (key.error() == ERROR_FILE_NOT_FOUND) return {};
    return std::unexpected(systemError(key.error()));
  }
  const LONG deleted = RegDeleteValueW(key->get(), kStartupValueName);
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
    return std::unexpected(systemError(deleted));
  }
  return {};
}

}  // namespace

// Hands back the raw Windows code so that callers can tell an absent key from a real failure. It
// never creates the key.
std::expected<regKey, LONG> registryOpen(const wchar_t* subKey, REGSAM access) {
  HKEY opened = nullptr;
  const LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, access, &opened);
  if (result != ERROR_SUCCESS) return std::unexpected(result);
  return regKey(opened);
}

std::expected<std::optional<std::string>, error> startupRegistered() {
  const auto key = registryOpen(kRunKey, KEY_QUERY_VALUE);
  if (!key) {
    if (key.error() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return std::unexpected(systemError(key.error()));
  }
  std::array<wchar_t, kStartupValueUnits> data{};
  DWORD type = 0;
  // In bytes, both ways: the buffer's capacity going in, the stored length coming out.
  DWORD size = sizeof data;
  const LONG result = RegQueryValueExW(key->get(), kStartupValueName, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data.data()), &size);
  if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (result == ERROR_MORE_DATA) return std::string();
  if (result != ERROR_SUCCESS) return std::unexpected(systemError(result));

  // A usable text is a whole number of units, ends in its only zero, and
  // holds at least one unit before it.
  if (type != REG_SZ || size % 2 != 0 || size < 4 || size > sizeof data) return std::string();
  const std::wstring_view units(data.data(), size / 2);
  // The registry does not guarantee a terminating zero. The first zero must also be the last unit:
  // in 'a', 0, 'b', 0 it is found at 1, not 3, so the value is unusable.
  if (units.back() != L'\0' || units.find(L'\0') != units.size() - 1) return std::string();
  return narrow(units.substr(0, units.size() - 1));
}

std::expected<std::string, error> programFilePath() {
  // A program may run from a path longer than MAX_PATH: grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::unexpected(systemError(static_cast<LONG>(GetLastError())));
    // A truncated path returns the full buffer size, so only a strictly smaller length means it
    // fitted. The buffer doubles from 260 units; the last try is with 66560.
    if (length < path.size()) {
      path.resize(length);
      return cleanPath(narrow(path));
    }
    if (path.size() >= 0x10000) return std::unexpected(systemError(ERROR_INSUFFICIENT_BUFFER));
    path.resize(path.size() * 2);
  }
}

startupState startupCurrent(bool renew, int lang) {
  const auto value = startupRegistered();
  if (!value) return {false, value.error()};
  // With nothing registered, `renew` writes nothing: only an existing stale value is replaced.
  if (!*value) return {};
  const auto program = programFilePath();
  if (!program) return {false, program.error()};
  const startupMatch match = startupRegistration(**value, *program, missingFile);
  if (!renew || !match.stale) return {match.matches, std::nullopt};
  if (auto renewed = registerStartup(*program, lang); !renewed) return {false, renewed.error()};
  return {true, std::nullopt};
}

// Every check comes before the key is opened, so a refused path leaves the present registration as
// it was.
std::expected<void, error> registerStartup(std::string_view programPath, int lang) {
  if (!localStartupPath(programPath)) return fail(std::string(tr(kStartupNotLocal, lang)));
  if (!regularFile(programPath)) return fail(std::string(tr(kStartupProgramMissing, lang)));
  const auto command = startupCommand(programPath);
  if (!command) return std::unexpected(command.error());

  HKEY created = nullptr;
  // Opens the key or creates it, so an account without a Run key can still register.
  const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                      nullptr, &created, nullptr);
  if (opened != ERROR_SUCCESS) return std::unexpected(systemError(opened));
  const regKey key(created);
  const std::wstring data = wide(*command);
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));  // with the zero
  const LONG set = RegSetValueExW(key.get(), kStartupValueName, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  if (set != ERROR_SUCCESS) return std::unexpected(systemError(set));
  return {};
}

std::expected<void, error> changeStartup(bool on, int lang) {
  if (!on) return removeStartup();
  const auto program = programFilePath();
  if (!program) return std::unexpected(program.error());
  return registerStartup(*program, lang);
}

void setStartup(shell& s, bool on) {
  const int lang = s.app.lang();
  const auto message = startupChangeMessage(on, changeStartup(on, lang), lang);
  if (message) startupMessage(s, *message);
}

void startupSettings(shell& s) {
  const HINSTANCE result = ShellExecuteW(s.mainWindow, L"open", L"ms-settings:startupapps", nullptr,
                                         nullptr, SW_SHOWNORMAL);
  // Values up to 32 are error codes, as the call has answered since 16-bit Windows.
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    startupMessage(s, tr(kStartupSettingsFailed, s.app.lang()));
  }
}

void startupMessage(shell& s, std::string_view text) {
  // The box keeps the widget on show and returns only once the user has closed it.
  messageBox(s, text, MB_OK | MB_ICONINFORMATION);
}

bool systemLight() {
  const auto key = registryOpen(
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", KEY_QUERY_VALUE);
  if (!key) return false;
  DWORD type = 0, data = 0, size = sizeof data;
  // The type and size are checked because another kind of value could also fit in these four
  // bytes.
  return RegQueryValueExW(key->get(), L"AppsUseLightTheme", nullptr, &type,
                          reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof data && data != 0;
}

}  // namespace kestro::win
