#pragma once
// The dialog that sets custom reminder lead times, and the message that
// refuses invalid ones.

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "shell_windows.hpp"

namespace kestro::win {

// "Outage reminders" in language `lang`: the dialog's title and its boxes'.
std::string_view alertTitle(int lang);
// The dialog's in-memory template in language `lang`.
std::vector<std::byte> alertDialogTemplate(int lang);
// Shows the dialog over the widget; a saved text becomes the lead times.
void customAlertDialog(shell& s);
// The invalid-input message box, owned by `owner` (the widget or the dialog).
void alertInputError(shell& s, HWND owner);

}  // namespace kestro::win
