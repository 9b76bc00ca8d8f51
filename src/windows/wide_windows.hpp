#pragma once
// UTF-8 <-> UTF-16 for the platform calls that take text. std::wstring keeps
// its terminating NUL, so c_str() can be handed to any W function. Invalid
// input is converted with replacement characters, never refused.

#include <string>
#include <string_view>

namespace kestro {

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace kestro
