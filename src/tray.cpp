/*
 * Builds the tray tooltip and popup menu items, picks the notification-area call an update needs,
 * and turns a chosen command id back into an action. The menu builders and menuCommandFor share
 * ids only as matching literal numbers, so changing one means changing both. Ids for table choices
 * are a base plus a position, and decoding subtracts the same base.
 */
#include "tray.hpp"

#include "cadence.hpp"
#include "text.hpp"

namespace kestro {

std::string trayTooltip(std::string_view place, std::string_view group, const headlineText& h) {
  std::string tip(place);
  tip += " · ";
  tip += group;
  tip += "\n";
  tip += h.state;
  tip += ": ";
  tip += h.title;
  return tip;
}

std::size_t utf16Fit(const char16_t* units, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  // limit is unsigned, so without this check limit - 1 would wrap round and read far outside the
  // buffer.
  if (limit == 0) return 0;
  const char16_t last = units[limit - 1];
  // A high surrogate in the last kept place would lose its low half, so it is dropped as well:
  // with length 5, limit 3 and units[2] = 0xD83D the result is 2.
  return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

trayCall trayCallFor(const trayMemory& memory, bool trayIconShown, int state,
                     std::string_view tip) {
  // This has to come before the comparison: an icon that is not shown needs adding even when state
  // and tip equal the remembered ones. The function only reads the memory and never updates it.
  if (!trayIconShown) return trayCall::add;
  if (state == memory.lastTrayIcon && tip == memory.lastTrayTip) return trayCall::none;
  return trayCall::modify;
}

namespace {

menuItem item(int id, const triple& text, int lang, bool checked = false) {
  return {checked ? kItemChecked : kItemPlain, id, std::string(tr(text, lang)), {}};
}

menuItem separator() {
  return {kItemSeparator, 0, "", {}};
}

std::vector<menuItem> trayMenu(int lang) {
  return {
      item(1, {"Открыть виджет", "Відкрити віджет", "Open widget"}, lang),
      item(9, {"Настройки…", "Налаштування…", "Settings…"}, lang),
      separator(),
      item(2, {"Обновить график", "Оновити графік", "Refresh schedule"}, lang),
      item(760, {"Другие отключения", "Інші відключення", "Other outages"}, lang),
      item(12, {"Обновление и откат…", "Оновлення й відкат…", "Update and rollback…"}, lang),
      separator(),
      item(4, {"Выход", "Вихід", "Exit"}, lang),
  };
}

std::vector<menuItem> refreshMenu(const prefs& p) {
  std::vector<menuItem> items;
  // The id holds the position in kRefreshChoices, not the minutes, so the third choice is 502 and
  // decodes to index 2. A stored interval that is not in the table leaves every item unchecked.
  for (std::size_t i = 0; i < kRefreshChoices.size(); ++i) {
    const int minutes = kRefreshChoices[i];
    items.push_back({minutes == p.RefreshMinutes ? kItemChecked : kItemPlain,
                     500 + static_cast<int>(i),
                     frequencyLabel(minutes, p.Lang),
                     {}});
  }
  return items;
}

std::vector<menuItem> languageMenu(const prefs& p) {
  // Each language is named in itself, whatever the interface speaks.
  static constexpr std::string_view kNames[] = {"Русский", "Українська", "English"};
  std::vector<menuItem> items;
  // The position in kNames is both the language number compared with p.Lang and the offset from
  // 400, so the order of the names must not change.
  for (int i = 0; i < 3; ++i) {
    items.push_back({i == p.Lang ? kItemChecked : kItemPlain,
                     400 + i,
                     std::string(kNames[static_cast<std::size_t>(i)]),
                     {}});
  }
  return items;
}

}  // namespace

std::vector<menuItem> menuItems(int kind, const prefs& p) {
  switch (kind) {
    case kMenuTray:
      return trayMenu(p.Lang);
    case kMenuRefresh:
      return refreshMenu(p);
    case kMenuLanguage:
      return languageMenu(p);
    default:
      return {};
  }
}

menuCommand menuCommandFor(int id, int alertChoices) {
  // The range is half open, so a count of zero or less matches no id.
  auto in = [id](int first, int count) { return id >= first && id < first + count; };
  switch (id) {
    case 1:
      return {menuAction::openWidget};
    case 2:
      return {menuAction::refresh};
    case 3:
      return {menuAction::groupCheckPage};
    case 4:
      return {menuAction::exit};
    case 5:
      return {menuAction::startupOn};
    case 6:
      return {menuAction::installUpdate};
    case 7:
      return {menuAction::startupOff};
    case 8:
      return {menuAction::startupSettings};
    case 9:
      return {menuAction::settings};
    case 10:
      return {menuAction::rollbackBuiltIn};
    case 11:
      return {menuAction::rollbackFile};
    case 12:
      return {menuAction::updateMenu};
    case 13:
      return {menuAction::onlineCheck};
    case 14:
      return {menuAction::onlineApply};
    case 650:
      return {menuAction::customAlerts};
    case 651:
      return {menuAction::alertsOff};
    case 760:
      return {menuAction::otherOutages};
    default:
      break;
  }
  if (in(30, 4)) return {menuAction::onlinePolicy, id - 30};
  // The ranges are tried in order and the first match wins. Settlement ids start at 200 and
  // language ids at 400, so the table has room for 200 rows before the two would overlap.
  if (in(200, static_cast<int>(settlementTable.size()))) return {menuAction::chooseCity, id - 200};
  if (in(400, 3)) return {menuAction::language, id - 400};
  if (in(500, static_cast<int>(kRefreshChoices.size()))) {
    return {menuAction::refreshInterval, id - 500};
  }
  // The switch has already taken 650 and 651, which leaves room for 50 reminder choices from 600
  // on.
  if (in(600, alertChoices)) return {menuAction::alertLead, id - 600};
  // An id that nothing above claims, such as the 0 of a separator, gives menuAction::none.
  return {};
}

}  // namespace kestro
