#pragma once
// The tray icon's state and tooltip, the items of the popup menus, and what
// each menu command id means. The Win32 side only shows and calls.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "headline.hpp"
#include "settings.hpp"

namespace kestro {

// "Ладан · 3.1", a line break, then the state word and title: "Отключение: До 15:00".
std::string trayTooltip(std::string_view place, std::string_view group, const headlineText& h);

// How many of `length` UTF-16 units fit in `limit` without leaving half a
// surrogate pair at the end.
std::size_t utf16Fit(const char16_t* units, std::size_t length, std::size_t limit);

// What the tray icon last showed; 99 so that the first update always writes.
struct trayMemory {
  int lastTrayIcon = 99;
  std::string lastTrayTip;
};
enum class trayCall { none, add, modify };
// The notification-area call that brings the icon to `state` and `tip`.
trayCall trayCallFor(const trayMemory& memory, bool trayIconShown, int state, std::string_view tip);

// Menu item flags, as AppendMenuW takes them.
inline constexpr unsigned kItemPlain = 0, kItemChecked = 0x8, kItemGrayed = 0x3, kItemPopup = 0x10,
                          kItemSeparator = 0x800;

struct menuItem {
  unsigned flags = kItemPlain;
  int id = 0;
  std::string text;
  std::vector<menuItem> submenu;  // for kItemPopup
  friend bool operator==(const menuItem&, const menuItem&) = default;
};

enum popupKind : int {
  kMenuTray = 0,
  kMenuPlaces = 2,
  kMenuRefresh = 3,
  kMenuReminders = 4,
  kMenuLanguage = 6,
  kMenuStartup = 7,
  kMenuUpdate = 8,
};

// What the menus show their checks and choices from.
struct menuInputs {
  const prefs& p;
  std::string_view currentQueue;   // the current settlement's group
  bool startupRegistered = false;  // this copy starts at sign-in
};

// The items of popup menu `kind` in the language of the preferences.
// Kinds whose features are not here yet have no items.
std::vector<menuItem> menuItems(int kind, const menuInputs& in);

enum class menuAction {
  none,
  openWidget,       // 1
  refresh,          // 2
  groupCheckPage,   // 3
  exit,             // 4
  startupOn,        // 5
  installUpdate,    // 6
  startupOff,       // 7
  startupSettings,  // 8
  settings,         // 9
  rollbackBuiltIn,  // 10
  rollbackFile,     // 11
  updateMenu,       // 12
  onlineCheck,      // 13
  onlineApply,      // 14
  onlinePolicy,     // 30 + index
  chooseCity,       // 200 + settlement row
  language,         // 400 + language
  refreshInterval,  // 500 + choice
  alertLead,        // 600 + reminder choice
  customAlerts,     // 650
  alertsOff,        // 651
  otherOutages,     // 760
};
struct menuCommand {
  menuAction action = menuAction::none;
  int index = 0;
  friend bool operator==(const menuCommand&, const menuCommand&) = default;
};
// What command `id` asks for; `alertChoices` is the number of reminder items
// the menu showed.
menuCommand menuCommandFor(int id, int alertChoices);

}  // namespace kestro
