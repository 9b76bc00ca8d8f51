#pragma once
// The settings panel's fields, texts and values, and the keyboard focus of
// the two-column grids (settings fields, theme cards, groups).

#include <array>
#include <string>
#include <string_view>

#include "hover.hpp"
#include "settings.hpp"
#include "text.hpp"
#include "time.hpp"

namespace kestro {

inline constexpr int kSettingsFieldCount = 8;

// Virtual-key codes the grids move on.
inline constexpr int kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// The focus after `key` in a grid of n cells, cell i in column i mod 2 and
// row i div 2; focus −1 means none yet.
int moveGrid(int focus, int key, int n);
int settingsMove(int focus, int key);
// Settings field i: two per card, four cards down the panel, and card j.
field settingsField(int i);
inline constexpr field settingsCard(int j) {
  return {18, 80 + 85 * j, 404, 76};
}

// The panel's subtitle, the heading of card j and the line under the cards.
inline constexpr textSpot kSettingsSubtitleSpot{69, 46, 300, 10};
inline constexpr textSpot settingsCardHeading(int j) {
  return {29, 84 + 85 * j, 350, 11};
}
inline constexpr textSpot kSettingsFooterSpot{19, 442, 402, 12};

inline constexpr triple kSettingsTitle{"Настройки", "Налаштування", "Settings"};
extern const std::array<triple, 4> kSettingsCards;
extern const std::array<triple, kSettingsFieldCount> kSettingsLabels;
std::string_view settingsSubtitle(int lang);

// What the startup field can say about this copy.
enum class startupShown { unverified, registered, notRegistered };

// The value each field shows under its label.
std::array<std::string, kSettingsFieldCount> settingValues(const prefs& p, std::string_view queue,
                                                           startupShown startup);

// The line under the cards: when the schedule was checked, or that it is
// cached or not loaded at all.
std::string settingsFooter(instant saved, bool fetchFailed, instant now, int lang);

}  // namespace kestro
