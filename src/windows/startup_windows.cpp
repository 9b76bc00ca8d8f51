/*
 * Reads the light or dark app setting of Windows from the registry, and answers for start at
 * sign-in with a default state.
 */
#include "startup_windows.hpp"

#include <windows.h>

#include "win_handles.hpp"

namespace kestro::win {

bool systemLight() {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
    return false;
  }
  const regKey key(opened);
  DWORD type = 0, data = 0, size = sizeof data;
  // Only a REG_DWORD of full size is believed: 1 gives light, while 0 or a missing value gives
  // dark.
  return RegQueryValueExW(key.get(), L"AppsUseLightTheme", nullptr, &type,
                          reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof data && data != 0;
}

// Start at sign-in arrives with its own feature.
startupState startupCurrent(bool) {
  return {};
}
void setStartup(shell&, bool) {}
void startupSettings(shell&) {}

}  // namespace kestro::win
