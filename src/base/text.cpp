/*
 * Recognises Unicode white space by its UTF-8 bytes, trims it from both ends of a text, cuts ports
 * from hosts and picks the interface language.
 */
#include "text.hpp"

namespace kestro {

std::size_t unicodeSpaceAt(std::string_view text) {
  static constexpr std::string_view kWideSpaces[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
      "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  if (!text.empty() && std::string_view(" \t\n\v\f\r").find(text[0]) != std::string_view::npos) {
    return 1;
  }
  for (auto space : kWideSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

namespace {
std::size_t unicodeSpaceBefore(std::string_view text) {
  // The spaces known here take one to three bytes. The match must fill the whole tail: in "\tab"
  // the three-byte tail starts with a tab, but 1 is not 3.
  for (std::size_t size = 1; size <= 3 && size <= text.size(); ++size) {
    if (unicodeSpaceAt(text.substr(text.size() - size)) == size) return size;
  }
  return 0;
}
}  // namespace

std::string_view trimUnicodeSpace(std::string_view text) {
  while (std::size_t n = unicodeSpaceAt(text)) text.remove_prefix(n);
  while (std::size_t n = unicodeSpaceBefore(text)) text.remove_suffix(n);
  return text;
}

std::string_view hostWithoutPort(std::string_view host) {
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == host.size()) return host;
  if (!std::ranges::all_of(host.substr(colon + 1), isAsciiDigit)) return host;
  // "[::1]:80" gives "[::1]"; for "::1" the part before the last colon is ":", which has a colon
  // but no bracket, so the text stays whole.
  const auto name = host.substr(0, colon);
  // A bare IPv6 address has colons of its own and no port.
  if (name.find(':') != std::string_view::npos && !name.ends_with(']')) return host;
  return name;
}

std::string_view tr(const triple& text, int lang) {
  switch (lang) {
    case 1:
      return text.uk;
    case 2:
      return text.en;
    default:
      return text.ru;
  }
}

}  // namespace kestro
