#pragma once
// UTF-8 <-> UTF-16 for the platform calls that take text. std::wstring keeps
// its terminating NUL, so c_str() can be handed to any W function. Invalid
// input is converted with replacement characters, never refused. And the
// system's own words for a Windows error code, as the user is shown them.
// Part of the base layer's Win32 side: it knows nothing of the program.

#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// FormatMessageW's text for `code` (a Win32 error), or "Windows error N".
error systemError(long code);

// A failed Win32 call as the user is shown it: the system's text for `code`
// (GetLastError() or a returned status), then the call's name and the code,
// "Access is denied. (MoveFileExW, 5)".
error win32Error(std::string_view call, unsigned long code);

}  // namespace kestro
