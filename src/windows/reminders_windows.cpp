#include "reminders_windows.hpp"

// The dialog arrives with reminders.

namespace kestro::win {

std::string_view alertTitle(int) {
  return {};
}
std::vector<std::byte> alertDialogTemplate(int) {
  return {};
}
void customAlertDialog(shell&) {}
void alertInputError(HWND, int) {}

}  // namespace kestro::win
