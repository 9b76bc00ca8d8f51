#pragma once
// The theme in force and the themed card every panel draws its groups on.

#include <cstdint>
#include <string_view>

#include "rounded_windows.hpp"
#include "theme_style.hpp"
#include "themes.hpp"

namespace kestro::win {

// What every paint reads; "dark" until the first applyTheme.
struct themeState {
  palette activePalette = themePalette("dark", false);
  themeStyle activeStyle = styleOf("dark");
  std::uint32_t surfaceColor = styleSurface(styleOf("dark"), themePalette("dark", false));
  // Windows' high-contrast mode overrides the theme with the system colours.
  bool highContrast = false;
};

// Resolves the stored theme key; "system" asks Windows for its app mode.
// In high-contrast mode the system colours win over any key.
void applyTheme(themeState& theme, std::string_view key);

// A themed card: border, surface and decoration; `full` for the main and
// settings panels, the compact form for the theme picker's previews.
void styledCard(canvas& c, int x, int y, int w, int h, const themeStyle& style, const palette& p,
                std::uint32_t surface, bool full);

}  // namespace kestro::win
