/*
 * Builds the tray icon's tooltip and the contents of its popup menus as plain data, and turns a
 * chosen menu id back into a command. menuItems picks a builder by popup kind, and the builders
 * read the preferences and the other inputs and return menuItem values, nested for submenus.
 * Command items take their ids from commandId, and menuCommandFor reads the same kCommandIds table
 * backwards into an action and an index. An index is a position in some list, so that list has to
 * be the same when the command is carried out as when the menu was built.
 */
#include "tray.hpp"

#include <algorithm>

#include "cadence.hpp"
#include "locations.hpp"
#include "notices.hpp"
#include "rollback.hpp"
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
  // Without this return, limit - 1 below would wrap around and index far outside the text.
  if (limit == 0) return 0;
  // Only the last unit that would be kept matters. If it is a high surrogate, its partner lies
  // past the limit, so one unit less is taken: with limit 5 and a high surrogate at units[4] the
  // answer is 4.
  const char16_t last = units[limit - 1];
  return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

// A missing icon is added whatever the memory holds, so that test comes before the comparison. The
// memory is only read here; recording the new state and tip after the call is up to the caller.
trayCall trayCallFor(const trayMemory& memory, bool trayIconShown, int state,
                     std::string_view tip) {
  if (!trayIconShown) return trayCall::add;
  if (state == memory.lastTrayIcon && tip == memory.lastTrayTip) return trayCall::none;
  return trayCall::modify;
}

namespace {

// An ordinary command line. Greyed lines and lines whose text is made at run time are spelled out
// as menuItem instead.
menuItem item(int id, const triple& text, int lang, bool checked = false) {
  return {checked ? kItemChecked : kItemPlain, id, std::string(tr(text, lang)), {}};
}

// Id 0 lies below every range in kCommandIds, so a separator can never be taken for a command.
menuItem separator() {
  return {kItemSeparator, 0, "", {}};
}

// The update entry is a plain command with an id, not a nested popup; the items of that menu are
// built separately by updateMenu, under kMenuUpdate. Only the recording entry shows a check, from
// p.PowerLog.
std::vector<menuItem> trayMenu(const prefs& p) {
  const int lang = p.Lang;
  return {
      item(commandId(menuAction::openWidget), {"Открыть виджет", "Відкрити віджет", "Open widget"},
           lang),
      item(commandId(menuAction::settings), {"Настройки…", "Налаштування…", "Settings…"}, lang),
      separator(),
      item(commandId(menuAction::refresh),
           {"Обновить график", "Оновити графік", "Refresh schedule"}, lang),
      item(commandId(menuAction::otherOutages),
           {"Другие отключения", "Інші відключення", "Other outages"}, lang),
      {kItemPopup,
       0,
       std::string(tr({"Журнал света", "Журнал світла", "Power log"}, lang)),
       {item(commandId(menuAction::powerWeek),
             {"Показать неделю", "Показати тиждень", "Show the week"}, lang),
        item(commandId(menuAction::powerRecord), {"Записывать", "Записувати", "Record"}, lang,
             p.PowerLog),
        item(commandId(menuAction::powerCsv), {"Сохранить CSV…", "Зберегти CSV…", "Save as CSV…"},
             lang)}},
      item(commandId(menuAction::updateMenu),
           {"Обновление и откат…", "Оновлення й відкат…", "Update and rollback…"}, lang),
      separator(),
      item(commandId(menuAction::exit), {"Выход", "Вихід", "Exit"}, lang),
  };
}

std::vector<menuItem> refreshMenu(const prefs& p) {
  std::vector<menuItem> items;
  for (std::size_t i = 0; i < kRefreshChoices.size(); ++i) {
    const int minutes = kRefreshChoices[i];
    // The id carries the position in kRefreshChoices, not the minutes: the third choice gets 502.
    // If RefreshMinutes is not in the list, no item is checked.
    items.push_back({minutes == p.RefreshMinutes ? kItemChecked : kItemPlain,
                     commandId(menuAction::refreshInterval, static_cast<int>(i)),
                     frequencyLabel(minutes, p.Lang),
                     {}});
  }
  return items;
}

std::vector<menuItem> languageMenu(const prefs& p) {
  // Each language is named in itself, whatever the interface speaks.
  static constexpr std::string_view kNames[] = {"Русский", "Українська", "English"};
  std::vector<menuItem> items;
  // The loop index is at once the position in kNames, the command index and the value compared
  // with p.Lang, so the names must stay in the order of the language numbers. A fourth language
  // also needs a larger count in kCommandIds, or commandId gives it 0.
  for (int i = 0; i < 3; ++i) {
    items.push_back({i == p.Lang ? kItemChecked : kItemPlain,
                     commandId(menuAction::language, i),
                     std::string(kNames[static_cast<std::size_t>(i)]),
                     {}});
  }
  return items;
}

// Takes the items by value so that callers can move a finished list in. The id is 0 because
// opening a submenu is no command.
menuItem popup(const triple& text, int lang, std::vector<menuItem> items) {
  return {kItemPopup, 0, std::string(tr(text, lang)), std::move(items)};
}

// Saving the current place, choosing a saved one, and removing one.
menuItem savedPlacesMenu(const menuInputs& in) {
  const prefs& p = in.p;
  const int lang = p.Lang;
  std::vector<menuItem> items;
  // The save entry stays in the menu when the place cannot be saved and is only greyed, so the
  // layout does not shift.
  items.push_back(
      {canSavePlace(p, in.currentQueue) ? kItemPlain : kItemGrayed,
       commandId(menuAction::savePlace),
       std::string(tr({"Добавить текущие город и подчергу", "Додати поточні місто і підчергу",
                       "Save current city and group"},
                      lang)),
       {}});
  // With nothing saved, a greyed line with id 0 stands in for the list, and the removal submenu is
  // left out.
  if (p.Locations.empty()) {
    items.push_back(
        {kItemGrayed,
         0,
         std::string(
             tr({"Нет сохранённых мест", "Немає збережених місць", "No places saved"}, lang)),
         {}});
  } else {
    items.push_back(separator());
    // Filled in the same loop as the choices, so one index names the same place in both lists: the
    // place at index 2 is chosen by id 712 and removed by 732.
    std::vector<menuItem> removals;
    for (std::size_t i = 0; i < p.Locations.size(); ++i) {
      const locationPreset& place = p.Locations[i];
      const int index = static_cast<int>(i);
      // City and group must both match; another saved group of the same city stays unchecked.
      const bool current = place.City == p.City && place.Queue == in.currentQueue;
      items.push_back({current ? kItemChecked : kItemPlain,
                       commandId(menuAction::choosePlace, index),
                       placeLabel(place, lang),
                       {}});
      removals.push_back(
          {kItemPlain, commandId(menuAction::removePlace, index), placeLabel(place, lang), {}});
    }
    items.push_back(separator());
    items.push_back(popup({"Удалить пресет…", "Видалити пресет…", "Remove preset…"}, lang,
                          std::move(removals)));
  }
  return popup({"Места и пресеты", "Місця і пресети", "Saved locations"}, lang, std::move(items));
}

std::vector<menuItem> placesMenu(const menuInputs& in) {
  const prefs& p = in.p;
  const int lang = p.Lang;
  struct range {
    std::size_t first, end;
    triple title;
  };
  // Half-open row ranges of settlementTable, each starting where the one before ends, so that no
  // row is left out or shown twice. Rows added at the end of the table appear in the last popup by
  // themselves; a row inserted earlier moves the borders and the ids after it.
  static const range kRanges[] = {
      {0, 15, {"Ладан и крупные города", "Ладан і великі міста", "Ladan and major cities"}},
      {15, 28, {"Другие города", "Інші міста", "More cities"}},
      {28, settlementTable.size(), {"Новые места", "Нові місця", "New places"}},
  };
  std::vector<menuItem> items = {
      savedPlacesMenu(in),
      item(commandId(menuAction::groupCheckPage),
           {"Где проверить подчергу", "Де перевірити підчергу", "Where to check your group"}, lang),
  };
  for (const range& r : kRanges) {
    std::vector<menuItem> rows;
    for (std::size_t row = r.first; row < r.end; ++row) {
      const settlement& each = settlementTable[row];
      // The index counts rows of the whole table, not of this popup: the first row of the second
      // popup is row 15 and gets id 215.
      rows.push_back({each.key == p.City ? kItemChecked : kItemPlain,
                      commandId(menuAction::chooseCity, static_cast<int>(row)),
                      std::string(name(each, lang)),
                      {}});
    }
    items.push_back(popup(r.title, lang, std::move(rows)));
  }
  return items;
}

std::vector<menuItem> remindersMenu(const prefs& p) {
  std::vector<menuItem> items;
  // The choices depend on the leads set now, so an id from this part has a meaning only against
  // this same list. Its size is what menuCommandFor expects as alertChoices.
  const std::vector<int> choices = alertMenuChoices(p.AlertLeads);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const bool on =
        std::find(p.AlertLeads.begin(), p.AlertLeads.end(), choices[i]) != p.AlertLeads.end();
    items.push_back({on ? kItemChecked : kItemPlain,
                     commandId(menuAction::alertLead, static_cast<int>(i)),
                     warningLabel(choices[i], p.Lang),
                     {}});
  }
  items.push_back(separator());
  items.push_back(item(commandId(menuAction::customAlerts),
                       {"Настроить интервалы…", "Налаштувати інтервали…", "Set custom times…"},
                       p.Lang));
  // Checked when no lead is left, so the menu also shows that these reminders are off.
  items.push_back(item(commandId(menuAction::alertsOff),
                       {"Выключить все", "Вимкнути всі", "Turn all off"}, p.Lang,
                       p.AlertLeads.empty()));
  items.push_back(separator());
  std::vector<menuItem> returns;
  // This list too is made from the current setting, and the command index points into it. The
  // entry for 0 minutes means no reminder and gets a word instead of a duration.
  const std::vector<int> returnChoices = returnAlertChoices(p.ReturnAlertMinutes);
  for (std::size_t i = 0; i < returnChoices.size(); ++i) {
    const int minutes = returnChoices[i];
    returns.push_back({minutes == p.ReturnAlertMinutes ? kItemChecked : kItemPlain,
                       commandId(menuAction::returnAlert, static_cast<int>(i)),
                       minutes == 0
                           ? std::string(tr({"Не напоминать", "Не нагадувати", "Off"}, p.Lang))
                           : minutesLabel(minutes, p.Lang),
                       {}});
  }
  items.push_back(popup({"Напоминать до включения света", "Нагадувати до увімкнення світла",
                         "Remind before power returns"},
                        p.Lang, std::move(returns)));
  const std::vector<noticeSwitch> switches = noticeSwitches();
  for (std::size_t i = 0; i < switches.size(); ++i) {
    // The field `on` is a pointer to a member of prefs, so p.* reads the very preference that this
    // switch stands for.
    items.push_back(item(commandId(menuAction::noticeSwitch, static_cast<int>(i)),
                         switches[i].label, p.Lang, p.*switches[i].on));
  }
  return items;
}

// The check comes from startupRegistered, which the caller supplies, not from the preferences.
// Turning startup off stays available in either state.
std::vector<menuItem> startupMenu(const menuInputs& in) {
  const int lang = in.p.Lang;
  return {
      item(commandId(menuAction::startupOn),
           {"Запускать эту копию при входе", "Запускати цю копію під час входу",
            "Start this copy at sign-in"},
           lang, in.startupRegistered),
      item(commandId(menuAction::startupOff),
           {"Выключить автозапуск", "Вимкнути автозапуск", "Turn startup off"}, lang),
      item(commandId(menuAction::startupSettings),
           {"Параметры автозагрузки Windows…", "Налаштування автозавантаження Windows…",
            "Windows startup settings…"},
           lang),
  };
}

std::vector<menuItem> updateMenu(const menuInputs& in) {
  const int lang = in.p.Lang;
  std::vector<menuItem> items;
  // Without an online state the menu simply begins with installing from a file.
  if (in.online) items = onlineUpdateMenu(*in.online, in.p.ReleasePolicy, lang);
  // Remembers where the fixed entries start, since the number of online items in front of them
  // varies.
  const std::size_t first = items.size();
  items.insert(items.end(),
               {
                   item(commandId(menuAction::installUpdate),
                        {"Установить обновление из файла…", "Встановити оновлення з файлу…",
                         "Install update from file…"},
                        lang),
                   separator(),
                   item(commandId(menuAction::rollbackBuiltIn),
                        {"Вернуться к ", "Повернутися до ", "Roll back to "}, lang),
                   item(commandId(menuAction::rollbackFile),
                        {"Откат из файла…", "Відкат із файлу…", "Roll back from file…"}, lang),
               });
  // The rollback entry is the third of the fixed ones, after the install entry and the separator.
  // With three online items, first is 3 and the version goes onto item 5. Putting another entry
  // before it means changing this offset.
  items[first + 2].text += kRollbackVersion;
  return items;
}

}  // namespace

std::vector<menuItem> menuItems(int kind, const menuInputs& in) {
  switch (kind) {
    case kMenuTray:
      return trayMenu(in.p);
    case kMenuPlaces:
      return placesMenu(in);
    case kMenuRefresh:
      return refreshMenu(in.p);
    case kMenuReminders:
      return remindersMenu(in.p);
    case kMenuLanguage:
      return languageMenu(in.p);
    case kMenuStartup:
      return startupMenu(in);
    case kMenuUpdate:
      return updateMenu(in);
    // The kind is a plain int, so numbers that popupKind does not name, such as 1 or 5, end here
    // with an empty menu.
    default:
      return {};
  }
}

menuCommand menuCommandFor(int id, int alertChoices) {
  for (const commandIds& each : kCommandIds) {
    // The reverse of commandId. For id 402 the language range starts at 400, which gives index 2.
    // As commandIdsSound rules out overlaps, the first range that fits is the only one.
    const int index = id - each.first;
    if (index < 0 || index >= each.count) continue;
    // Only the reminder choices the menu showed are commands.
    if (each.action == menuAction::alertLead && index >= alertChoices) return {};
    // The table reserves kMaxNoticeSwitches ids, which may be more than there are switches, so an
    // index past the real list is refused before anyone looks it up.
    if (each.action == menuAction::noticeSwitch &&
        index >= static_cast<int>(noticeSwitches().size())) {
      return {};
    }
    return {each.action, index};
  }
  // Reached by ids outside all ranges, including the 0 of separators, popups and placeholder
  // lines.
  return {};
}

std::vector<menuItem> onlineUpdateMenu(const onlineState& state, releasePolicy policy, int lang) {
  const bool busy = onlineBusy(state);
  // Shared by the check and install entries, so both are greyed together while a task runs. The
  // policy submenu stays usable.
  const unsigned whileIdle = busy ? kItemGrayed : kItemPlain;
  std::vector<menuItem> items;
  const triple check = busy ? triple{"Проверка или загрузка…", "Перевірка або завантаження…",
                                     "Checking or downloading…"}
                            : triple{"Проверить обновления сейчас", "Перевірити оновлення зараз",
                                     "Check for updates now"};
  items.push_back(
      {whileIdle, commandId(menuAction::onlineCheck), std::string(tr(check, lang)), {}});
  // The install entry appears only once a release is known. Its wording depends on whether a
  // package is already downloaded, but the command is the same for both.
  if (const std::string& version = state.knownRelease.Version; !version.empty()) {
    const triple action =
        state.downloadedPackage.empty()
            ? triple{"Скачать и установить ", "Завантажити й встановити ", "Download and install "}
            : triple{"Установить ", "Встановити ", "Install "};
    items.push_back({whileIdle,
                     commandId(menuAction::onlineApply),
                     std::string(tr(action, lang)) + version + "…",
                     {}});
  }
  std::vector<menuItem> policies;
  // The policy number serves as both value and command index, and the loop includes kPolicyManual,
  // which matches the count kPolicyManual + 1 in kCommandIds.
  for (releasePolicy p = 0; p <= kPolicyManual; ++p) {
    policies.push_back({p == policy ? kItemChecked : kItemPlain,
                        commandId(menuAction::onlinePolicy, p),
                        std::string(onlinePolicyLabel(p, lang)),
                        {}});
  }
  items.push_back({kItemPopup, 0,
                   std::string(tr({"Автообновления", "Автооновлення", "Automatic updates"}, lang)),
                   std::move(policies)});
  // Ends the online part in every case, because updateMenu puts its own entries right after it.
  items.push_back({kItemSeparator, 0, "", {}});
  return items;
}

}  // namespace kestro
