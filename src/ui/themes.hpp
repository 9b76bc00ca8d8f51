#pragma once
// The twelve colour themes: their keys, labels and palettes, and the
// resolution of the stored theme key into the palette drawn with.

#include <array>
#include <cstdint>
#include <string_view>

#include "display.hpp"
#include "text.hpp"

namespace kestro {

// Colours are 0xRRGGBB.
struct palette {
  std::uint32_t background = 0;  // panel body
  std::uint32_t card = 0;        // cards, buttons, list rows
  std::uint32_t line = 0;        // window edge, borders, separators
  std::uint32_t text = 0;        // primary text, the "now" marker
  std::uint32_t subtext = 0;     // secondary text
  std::uint32_t faint = 0;       // muted status text
  std::uint32_t outage = 0;      // definite outages
  std::uint32_t accent = 0;      // links, icon buttons, focus rings
  std::uint32_t good = 0;        // power on, the selected theme
  std::uint32_t selectedFill = 0;
  std::uint32_t possible = 0;  // possible outages
  friend bool operator==(const palette&, const palette&) = default;
};

struct themeEntry {
  std::string_view key;
  triple label;
  palette colors;
};

inline constexpr int kThemeCount = 12;
// In the order of the theme picker's cards; "system" (index 2) holds zeros
// and is resolved by themePalette.
const std::array<themeEntry, kThemeCount>& themes();

// The index of the theme with exactly this key, or −1.
int themeIndex(std::string_view key);
// That theme, or "dark" for an unknown key.
const themeEntry& themeFor(std::string_view key);
// The colours to draw with: "system" follows Windows' app mode (`light`).
const palette& themePalette(std::string_view key, bool light);

// The stored theme's name in language `lang` ("dark" for an unknown key).
std::string_view themeSettingLabel(std::string_view key, int lang);

}  // namespace kestro
