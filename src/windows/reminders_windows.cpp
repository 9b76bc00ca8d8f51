#include "reminders_windows.hpp"

// The dialog arrives with reminders.

namespace kestro::win {

void customAlertDialog(shell&) {}

}  // namespace kestro::win
