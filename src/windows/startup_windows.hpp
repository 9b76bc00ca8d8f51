#pragma once
// What the program reads from and writes to the Windows registry.

#include <optional>

#include "error.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// Whether this copy is the one registered to start at sign-in. With `renew`,
// a registration of this copy in an older form is rewritten, and one naming
// a program file that no longer exists is taken over.
struct startupState {
  bool registered = false;
  std::optional<error> err;  // the registry could not be read
};
startupState startupCurrent(bool renew);

// Registers this copy to start at sign-in, or removes the registration, and
// tells the user how it went.
void setStartup(shell& s, bool on);
// Opens Windows' own list of programs started at sign-in.
void startupSettings(shell& s);

// Windows apps use the light theme. Anything unreadable counts as dark.
bool systemLight();

}  // namespace kestro::win
