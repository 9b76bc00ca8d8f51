#pragma once
// The dialog that sets custom reminder lead times.

#include "shell_windows.hpp"

namespace kestro::win {

void customAlertDialog(shell& s);

}  // namespace kestro::win
