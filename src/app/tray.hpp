#pragma once
// The tray icon's state and tooltip, the items of the popup menus, and what
// each menu command id means. The Win32 side only shows and calls.

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cadence.hpp"
#include "headline.hpp"
#include "notices.hpp"
#include "online_update.hpp"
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
  // The release check's state: its items lead the update menu.
  const onlineState* online = nullptr;
};

// The items of popup menu `kind` in the language of the preferences.
// Kinds whose features are not here yet have no items.
std::vector<menuItem> menuItems(int kind, const menuInputs& in);

// Every command the menus carry. Its ids are written once, in kCommandIds;
// the menus are built and carried out through this table, so an id cannot
// lead to the wrong handler and the window procedure's switch over it does
// not build without a case for each.
enum class menuAction {
  none,
  openWidget,
  refresh,
  groupCheckPage,
  exit,
  startupOn,
  installUpdate,
  startupOff,
  startupSettings,
  settings,
  rollbackBuiltIn,
  rollbackFile,
  updateMenu,
  onlineCheck,
  onlineApply,
  onlinePolicy,     // index: the policy
  chooseCity,       // index: the settlement row
  language,         // index: the language
  refreshInterval,  // index: into kRefreshChoices
  alertLead,        // index: into the reminder choices the menu showed
  customAlerts,
  alertsOff,
  returnAlert,   // index: into returnAlertChoices of the current lead
  noticeSwitch,  // index: into noticeSwitches()
  savePlace,
  choosePlace,  // index: the saved place
  removePlace,  // index: the saved place
  otherOutages,
  powerWeek,
  powerRecord,
  powerCsv,
};

// The ids of one command: `count` of them from `first`, one per index.
struct commandIds {
  menuAction action;
  int first;
  int count;
};
// The numbers are those the program has always used.
inline constexpr commandIds kCommandIds[] = {
    {menuAction::openWidget, 1, 1},
    {menuAction::refresh, 2, 1},
    {menuAction::groupCheckPage, 3, 1},
    {menuAction::exit, 4, 1},
    {menuAction::startupOn, 5, 1},
    {menuAction::installUpdate, 6, 1},
    {menuAction::startupOff, 7, 1},
    {menuAction::startupSettings, 8, 1},
    {menuAction::settings, 9, 1},
    {menuAction::rollbackBuiltIn, 10, 1},
    {menuAction::rollbackFile, 11, 1},
    {menuAction::updateMenu, 12, 1},
    {menuAction::onlineCheck, 13, 1},
    {menuAction::onlineApply, 14, 1},
    {menuAction::onlinePolicy, 30, kPolicyManual + 1},
    {menuAction::chooseCity, 200, static_cast<int>(std::tuple_size_v<decltype(settlementTable)>)},
    {menuAction::language, 400, 3},
    {menuAction::refreshInterval, 500, static_cast<int>(kRefreshChoices.size())},
    {menuAction::alertLead, 600, 50},
    {menuAction::customAlerts, 650, 1},
    {menuAction::alertsOff, 651, 1},
    {menuAction::returnAlert, 660, static_cast<int>(kReturnAlertPresets.size()) + 1},
    {menuAction::noticeSwitch, 670, kMaxNoticeSwitches},
    {menuAction::savePlace, 700, 1},
    {menuAction::choosePlace, 710, static_cast<int>(kMaxLocations)},
    {menuAction::removePlace, 730, static_cast<int>(kMaxLocations)},
    {menuAction::otherOutages, 760, 1},
    {menuAction::powerWeek, 770, 1},
    {menuAction::powerRecord, 771, 1},
    {menuAction::powerCsv, 772, 1},
};

// No command has two ranges, and no two ranges overlap. (A command with no
// range gets id 0, which the test that walks every menu item refuses.)
constexpr bool commandIdsSound() {
  for (const commandIds& one : kCommandIds) {
    if (one.action == menuAction::none || one.first <= 0 || one.count <= 0) return false;
    for (const commandIds& other : kCommandIds) {
      if (&one == &other) continue;
      if (one.action == other.action) return false;
      if (one.first < other.first + other.count && other.first < one.first + one.count) {
        return false;
      }
    }
  }
  return true;
}
static_assert(commandIdsSound());

// The id of `action` for `index`; 0 (no command) for an index outside its range.
constexpr int commandId(menuAction action, int index = 0) {
  for (const commandIds& each : kCommandIds) {
    if (each.action == action) return index >= 0 && index < each.count ? each.first + index : 0;
  }
  return 0;
}

struct menuCommand {
  menuAction action = menuAction::none;
  int index = 0;
  friend bool operator==(const menuCommand&, const menuCommand&) = default;
};
// What command `id` asks for; `alertChoices` is the number of reminder items
// the menu showed.
menuCommand menuCommandFor(int id, int alertChoices);

// The items the online release check puts in front of the update menu:
// check now, download or install the known release, the policies in a
// submenu, and a separator. Check and install are greyed while a task runs.
std::vector<menuItem> onlineUpdateMenu(const onlineState& state, releasePolicy policy, int lang);

}  // namespace kestro
