#include "online_update.hpp"

#include <array>

#include "text.hpp"

namespace kestro {

namespace {

bool readPart(std::string_view text, std::uint32_t* value) {
  // The label must be the number's own decimal form: no sign, no padding.
  if (text.size() > 1 && text[0] == '0') return false;
  const auto number = readDecimal<std::uint32_t>(text);
  if (!number) return false;
  *value = *number;
  return true;
}

}  // namespace

versionLabel readVersionLabel(std::string_view text) {
  std::array<std::uint32_t, 3> numbers{};
  std::size_t count = 0;
  while (true) {
    auto dot = text.find('.');
    if (count == numbers.size() || !readPart(text.substr(0, dot), &numbers[count])) return {};
    ++count;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count < 2) return {};
  return {true, {numbers[0], numbers[1], numbers[2]}};
}

}  // namespace kestro
