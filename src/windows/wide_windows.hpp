#pragma once
// UTF-8 <-> UTF-16 for the platform calls that take text. std::wstring keeps
// its terminating NUL, so c_str() can be handed to any W function. Invalid
// input is converted with replacement characters, never refused. And the
// system's own words for a Windows error code, as the user is shown them.

#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// FormatMessageW's text for `code` (a Win32 error), or "Windows error N".
error systemError(long code);

}  // namespace kestro
