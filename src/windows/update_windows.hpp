#pragma once
// Installing an update or rolling back from a signed package.

#include "shell_windows.hpp"

namespace kestro::win {

enum class packageSource { file, builtInRollback, rollbackFile };
// True when the worker has taken over and this process must end.
bool installUpdate(shell& s, packageSource source);

}  // namespace kestro::win
