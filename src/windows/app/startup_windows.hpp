#pragma once
// What the program reads from and writes to the Windows registry: the theme
// Windows apps use, and the Run-key value that starts this copy at sign-in.

#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "shell_windows.hpp"
#include "win_handles.hpp"

namespace kestro::win {

// A key under HKEY_CURRENT_USER, or the Windows error code of the failure.
[[nodiscard]] std::expected<regKey, LONG> registryOpen(const wchar_t* subKey, REGSAM access);

// The sign-in value as it stands: nullopt when there is none, an empty text
// when it is there but unusable (another type, too long, an embedded zero).
[[nodiscard]] std::expected<std::optional<std::string>, error> startupRegistered();

// The full path of the running program file, cleaned of "." and ".."
// elements and doubled separators.
[[nodiscard]] std::expected<std::string, error> programFilePath();

// Whether this copy is the one registered to start at sign-in. With `renew`,
// a registration of this copy in an older form is rewritten, and one naming
// a program file that no longer exists is taken over. Error texts are in
// language `lang`.
struct startupState {
  bool registered = false;
  std::optional<error> err;  // the registry could not be read
};
startupState startupCurrent(bool renew, int lang = 0);

// Registers the program file at `programPath` (a local, regular file) to
// start at sign-in, in place of whatever was registered.
[[nodiscard]] std::expected<void, error> registerStartup(std::string_view programPath, int lang);
// Registers this copy (on) or removes the registration, whichever copy it
// names (off). Nothing is shown.
[[nodiscard]] std::expected<void, error> changeStartup(bool on, int lang);

// changeStartup, then tells the user how it went.
void setStartup(shell& s, bool on);
// Opens Windows' own list of programs started at sign-in.
void startupSettings(shell& s);
// An information box over the widget.
void startupMessage(shell& s, std::string_view text);

// Windows apps use the light theme. Anything unreadable counts as dark.
bool systemLight();

}  // namespace kestro::win
