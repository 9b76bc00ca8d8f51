/*
 * Converts text between UTF-8 and UTF-16 and words Windows error codes for the user. Both
 * conversions call the system twice, first to measure and then to fill. The error functions build
 * on narrow(), since system messages arrive as UTF-16.
 */
#include "wide_windows.hpp"

#include <windows.h>

#include <climits>

#include "text.hpp"

namespace kestro {

std::wstring wide(std::string_view text) {
  // The system call takes an int length, so longer text gives an empty result, just as empty text
  // does.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  // An explicit length means no terminator is counted: "é", two bytes, needs one unit.
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

error systemError(long code) {
  wchar_t* message = nullptr;
  // The system allocates the buffer, which LocalFree must release. Inserts are ignored because no
  // arguments are supplied for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message) text = narrow({message, length});
  if (message) LocalFree(message);
  // System messages usually end in a line break, which would split the text win32Error() extends.
  text = std::string(trimAsciiSpace(text));
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return error{std::move(text)};
}

error win32Error(std::string_view call, unsigned long code) {
  error made = systemError(static_cast<long>(code));
  made.text += " (" + std::string(call) + ", " + std::to_string(code) + ")";
  return made;
}

}  // namespace kestro
