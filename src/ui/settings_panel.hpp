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

// Two fields to a card; the panel shows four cards at a time and scrolls
// by whole cards to the rest.
inline constexpr int kSettingsFieldCount = 12;
inline constexpr int kSettingsCardCount = kSettingsFieldCount / 2;
inline constexpr int kSettingsCardsShown = 4;
inline constexpr int kSettingsMaxScroll = kSettingsCardCount - kSettingsCardsShown;

// Virtual-key codes the grids move on.
inline constexpr int kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32;
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// The focus after `key` in a grid of n cells, cell i in column i mod 2 and
// row i div 2; focus −1 means none yet.
int moveGrid(int focus, int key, int n);
int settingsMove(int focus, int key);
// Settings field i and card j with the panel scrolled down `scroll` cards;
// empty when out of view.
field settingsField(int i, int scroll = 0);
field settingsCard(int j, int scroll = 0);
// The heading of card j, scrolled; its box is empty when out of view.
textSpot settingsCardHeading(int j, int scroll = 0);
// The scroll that shows field `focus`, moving `scroll` as little as it can.
int settingsScrollFor(int focus, int scroll);
// `scroll` moved by `cards` (down when positive), kept within the panel.
int settingsScrolled(int scroll, int cards);
// The thin bar at the right of the cards that shows where the view lies.
field settingsScrollThumb(int scroll);

// The panel's subtitle and the line under the cards.
inline constexpr textSpot kSettingsSubtitleSpot{69, 46, 300, 10};
inline constexpr textSpot kSettingsFooterSpot{19, 442, 402, 12};

inline constexpr triple kSettingsTitle{"Настройки", "Налаштування", "Settings"};
extern const std::array<triple, kSettingsCardCount> kSettingsCards;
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
