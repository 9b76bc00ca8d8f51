#pragma once
// Text primitives: ASCII-only helpers for protocol and file keys (header
// names, JSON keys, environment names, date words), which never touch bytes
// above 0x7F so that UTF-8 passes through unchanged; Unicode white space for
// what people type; the one decimal reader; and the interface's
// three-language texts.

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestro {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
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

// Length in bytes of the UTF-8 Unicode white-space character (no-break spaces
// included) at the start of text; 0 when there is none.
std::size_t unicodeSpaceAt(std::string_view text);
// Without leading and trailing Unicode white space.
std::string_view trimUnicodeSpace(std::string_view text);

enum class sign { none, allowed };

// The whole text as a decimal number of type T: ASCII digits only (leading
// zeros allowed), with one leading '+' or '-' when signs are allowed. Nullopt
// for anything else and for numbers that do not fit T.
template <std::integral T>
[[nodiscard]] std::optional<T> readDecimal(std::string_view text, sign signs = sign::none) {
  bool negative = false;
  if (signs == sign::allowed && !text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::ranges::all_of(text, isAsciiDigit)) return std::nullopt;
  if (negative) {
    if constexpr (std::unsigned_integral<T>) {
      if (text.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
      return T{0};
    } else {
      // Read with the sign so that the most negative value still fits.
      std::string_view withSign(text.data() - 1, text.size() + 1);
      T value{};
      const auto [end, ec] =
          std::from_chars(withSign.data(), withSign.data() + withSign.size(), value);
      if (ec != std::errc{} || end != withSign.data() + withSign.size()) return std::nullopt;
      return value;
    }
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "host:port" without its port; a bare host or IPv6 address stays as it is.
std::string_view hostWithoutPort(std::string_view host);

// One interface text in Russian, Ukrainian and English.
struct triple {
  std::string_view ru, uk, en;
};
// The text in language `lang`: 0 Russian, 1 Ukrainian, 2 English; any other
// value reads as Russian.
std::string_view tr(const triple& text, int lang);

}  // namespace kestro
