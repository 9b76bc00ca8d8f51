#pragma once
// Bytes as text and back: the one UTF-8 decoder and encoder, and hex digits.
// Needs nothing but the standard library, so that the build's own host tools
// can compile it too.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestro {

struct utf8Char {
  char32_t value;
  std::size_t length;  // bytes, 1 to 4
};

// The character whose UTF-8 sequence starts `text`. None when the bytes
// there are not well-formed UTF-8: a stray or missing continuation byte, a
// sequence cut short, an overlong form, a surrogate (U+D800 to U+DFFF) or a
// value past U+10FFFF. Callers that go on skip one byte.
[[nodiscard]] std::optional<utf8Char> decodeUtf8(std::string_view text);

// Appends `c` (a Unicode scalar value) as UTF-8.
void appendUtf8(std::string& out, char32_t c);

[[nodiscard]] bool isHexDigit(char c);
// 0 to 15 for a hex digit of either case; -1 for anything else.
[[nodiscard]] int hexValue(char c);

// Two lower-case hex digits per byte.
[[nodiscard]] std::string hexText(std::span<const unsigned char> bytes);
[[nodiscard]] std::string hexText(std::string_view bytes);

// The bytes that pairs of hex digits (either case) spell; none for an odd
// length or anything that is not a hex digit.
[[nodiscard]] std::optional<std::string> hexBytes(std::string_view hex);

}  // namespace kestro
