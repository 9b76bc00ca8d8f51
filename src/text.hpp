#pragma once
// ASCII-only text helpers for protocol and file keys: header names, JSON keys,
// environment names and date words. They never touch bytes above 0x7F, so
// UTF-8 text passes through unchanged.

#include <algorithm>
#include <string_view>

namespace kestro {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Without leading and trailing ASCII white space (space, tab, CR, LF, VT, FF).
inline std::string_view trimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace kestro
