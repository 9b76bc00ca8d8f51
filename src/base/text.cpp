#include "text.hpp"

namespace kestro {

std::string_view hostWithoutPort(std::string_view host) {
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == host.size()) return host;
  if (!std::ranges::all_of(host.substr(colon + 1), isAsciiDigit)) return host;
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
