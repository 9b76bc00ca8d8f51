/*
 * Checks what the tray icon shows and what its menus offer, without creating an icon or a window.
 * The tooltip is composed from place, group and headline, cut to a length in UTF-16 units, and
 * compared with what was last written to choose between adding, modifying and doing nothing. Menus
 * are built as plain data from the preferences and a few extra values. The command ids in those
 * rows are the link to menuCommandFor, which turns a chosen id back into an action and an index;
 * the last test walks the menus to confirm that the two sides agree.
 */
#include "tray.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>

#include "cadence.hpp"
#include "notices.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using kestro::testing::saysInEachLanguage;

// Of the headline, just the second and third texts reach the tooltip, joined by a colon. An empty
// group still leaves its separator and the space after it, as the second case shows.
TEST(TrayTooltip, NamesThePlaceThenTheStateAndTitle) {
  const headlineText outage{"ПО ГРАФИКУ", "Отключение", "До 15:00", "…", kKindOutage};
  EXPECT_EQ(trayTooltip("Ладан", "3.1", outage), "Ладан · 3.1\nОтключение: До 15:00");
  const headlineText noGroup{"SCHEDULE", "No group", "Choose a group", "…", kKindNeutral};
  EXPECT_EQ(trayTooltip("Kyiv (city)", "", noGroup), "Kyiv (city) · \nNo group: Choose a group");
}

// The third argument is the most units that may be kept, and the result is how many to keep. It is
// the smaller of length and limit, less one when the cut would fall inside a pair.
TEST(TrayTooltip, CutNeverLeavesHalfASurrogatePair) {
  const std::u16string plain(130, u'a');
  EXPECT_EQ(utf16Fit(plain.data(), plain.size(), 127), 127u);
  EXPECT_EQ(utf16Fit(plain.data(), 127, 127), 127u);
  EXPECT_EQ(utf16Fit(plain.data(), 12, 127), 12u);

  // "😀" is the pair D83D DE00: at units 126..127 the cut would split it.
  std::u16string split(126, u'a');
  split += u"😀b";
  EXPECT_EQ(utf16Fit(split.data(), split.size(), 127), 126u);
  // Here the pair takes units 125 and 126, counted from zero, so a cut after 127 units falls just
  // behind it and nothing more is dropped.
  std::u16string whole(125, u'a');
  whole += u"😀b";
  EXPECT_EQ(utf16Fit(whole.data(), whole.size(), 127), 127u);
  EXPECT_EQ(utf16Fit(split.data(), split.size(), 0), 0u);
}

// The second argument tells whether the icon exists. If it does not, the answer is add whatever
// the memory holds; if it does, the remembered number and text decide between modify and none.
TEST(TrayMemory, WritesOnlyWhatChanged) {
  trayMemory memory;
  EXPECT_EQ(trayCallFor(memory, false, 0, ""), trayCall::add);
  // The first update after the icon exists writes even an empty tooltip.
  EXPECT_EQ(trayCallFor(memory, true, 0, ""), trayCall::modify);
  memory = {1, "Ладан · 3.1\nОтключение: До 15:00"};
  EXPECT_EQ(trayCallFor(memory, true, 1, "Ладан · 3.1\nОтключение: До 15:00"), trayCall::none);
  // A change in the number alone or in the text alone is enough to call for a write.
  EXPECT_EQ(trayCallFor(memory, true, 2, "Ладан · 3.1\nОтключение: До 15:00"), trayCall::modify);
  EXPECT_EQ(trayCallFor(memory, true, 1, "Ладан · 3.1\nОтключение: До 15:05"), trayCall::modify);
  // Explorer restarted: the icon is gone, so the same state is added again.
  EXPECT_EQ(trayCallFor(memory, false, 1, "Ладан · 3.1\nОтключение: До 15:00"), trayCall::add);
}

// Each menu is flattened into one string so that order, ids, labels and check marks are compared
// together. A row reads id=text, a separator 0-, and a submenu follows its own row in brackets.
TEST(Menus, TrayMenuInEachLanguage) {
  auto texts = [](int lang) {
    prefs p;
    p.Lang = lang;
    std::string joined;
    const auto add = [&joined](const menuItem& each) {
      // The separator is matched as a whole value, while the check mark is tested as a bit that
      // may be combined with others.
      joined += std::to_string(each.id) + (each.flags == kItemSeparator ? "-" : "=" + each.text) +
                (each.flags & kItemChecked ? "✓" : "") + ";";
    };
    for (const menuItem& each : menuItems(kMenuTray, {p, "3.1"})) {
      add(each);
      if (each.flags & kItemPopup) {
        joined += "[";
        for (const menuItem& inner : each.submenu) add(inner);
        joined += "]";
      }
    }
    return joined;
  };
  EXPECT_TRUE(saysInEachLanguage(
      texts, {"1=Открыть виджет;9=Настройки…;0-;2=Обновить график;760=Другие отключения;"
              "0=Журнал света;[770=Показать неделю;771=Записывать✓;772=Сохранить CSV…;]"
              "12=Обновление и откат…;0-;4=Выход;",
              "1=Відкрити віджет;9=Налаштування…;0-;2=Оновити графік;760=Інші відключення;"
              "0=Журнал світла;[770=Показати тиждень;771=Записувати✓;772=Зберегти CSV…;]"
              "12=Оновлення й відкат…;0-;4=Вихід;",
              "1=Open widget;9=Settings…;0-;2=Refresh schedule;760=Other outages;"
              "0=Power log;[770=Show the week;771=Record✓;772=Save as CSV…;]"
              "12=Update and rollback…;0-;4=Exit;"}));
  prefs off;
  off.PowerLog = false;
  const auto items = menuItems(kMenuTray, {off, "3.1"});
  // Finds the first row whose flags are exactly those of a popup, which in this menu is the power
  // log. The menu is kept in a named variable so that the iterator stays valid.
  const auto log = std::ranges::find(items, kItemPopup, &menuItem::flags);
  ASSERT_NE(log, items.end());
  EXPECT_EQ(log->submenu.at(1).flags, kItemPlain) << "Record is unchecked while off";
}

// The text holds ids, labels and separators, so this comparison is about wording and order rather
// than flags.
TEST(Menus, UpdateMenuInEachLanguage) {
  auto texts = [](int lang) {
    prefs p;
    p.Lang = lang;
    std::string joined;
    for (const menuItem& each : menuItems(kMenuUpdate, {p, "3.1"})) {
      joined +=
          std::to_string(each.id) + (each.flags == kItemSeparator ? "-" : "=" + each.text) + ";";
    }
    return joined;
  };
  EXPECT_TRUE(saysInEachLanguage(
      texts, {"6=Установить обновление из файла…;0-;10=Вернуться к 3.0.0;11=Откат из файла…;",
              "6=Встановити оновлення з файлу…;0-;10=Повернутися до 3.0.0;11=Відкат із файлу…;",
              "6=Install update from file…;0-;10=Roll back to 3.0.0;11=Roll back from file…;"}));
}

// In a menu of choices the id is a base plus the row's position, and the row for the current
// preference is checked.
TEST(Menus, ChoiceMenusCheckTheValueInForce) {
  prefs p;
  p.Lang = 2;
  p.RefreshMinutes = 0;
  const std::vector<menuItem> refresh = menuItems(kMenuRefresh, {p, "3.1"});
  // Must stop the test on a different size, because row 5 is read directly further down.
  ASSERT_EQ(refresh.size(), 6u);
  for (std::size_t i = 0; i < refresh.size(); ++i) {
    // The ids run from 500 to 505. A refresh setting of 0 is the last choice, so the checked row
    // is 505.
    EXPECT_EQ(refresh[i].id, 500 + static_cast<int>(i));
    EXPECT_EQ(refresh[i].flags, i == 5 ? kItemChecked : kItemPlain) << i;
  }
  EXPECT_EQ(refresh[5].text, frequencyLabel(0, 2));

  p.Lang = 1;
  const std::vector<menuItem> languages = menuItems(kMenuLanguage, {p, "3.1"});
  // The language names are the same whatever language is in force; Lang 1 checks id 401.
  EXPECT_EQ(languages, (std::vector<menuItem>{{kItemPlain, 400, "Русский", {}},
                                              {kItemChecked, 401, "Українська", {}},
                                              {kItemPlain, 402, "English", {}}}));
}

// The menu has five rows: the saved places, the group lookup and three settlement submenus. It is
// built first with no saved places and then with two, as the first submenu changes shape between
// them.
TEST(Menus, PlacesMenuListsEverySettlementAndTheSavedPlaces) {
  prefs p;
  p.Lang = 2;
  p.City = "lviv";
  const std::vector<menuItem> empty = menuItems(kMenuPlaces, {p, "2.1"});
  ASSERT_EQ(empty.size(), 5u);
  EXPECT_EQ(empty[0], (menuItem{kItemPopup,
                                0,
                                "Saved locations",
                                {{kItemPlain, 700, "Save current city and group", {}},
                                 {kItemGrayed, 0, "No places saved", {}}}}));
  EXPECT_EQ(empty[1], (menuItem{kItemPlain, 3, "Where to check your group", {}}));
  // Three submenus in table order, the current settlement checked.
  std::vector<int> ids;
  for (std::size_t i = 2; i < 5; ++i) {
    for (const menuItem& row : empty[i].submenu) {
      // Ids are gathered across the three submenus, so the check below can prove that numbering
      // continues from one to the next without gaps or repeats.
      ids.push_back(row.id);
      EXPECT_EQ(row.flags, row.id == 208 ? kItemChecked : kItemPlain) << row.text;
    }
  }
  ASSERT_EQ(ids.size(), settlementTable.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], 200 + static_cast<int>(i));
  EXPECT_EQ(empty[2].text, "Ladan and major cities");
  // These 15 rows take ids 200 to 214, which include the checked 208, so Vinnytsia opens the next
  // submenu at 215.
  EXPECT_EQ(empty[2].submenu.size(), 15u);
  EXPECT_EQ(empty[3].submenu.front().text, "Vinnytsia");
  EXPECT_EQ(empty[4].submenu.back().text, "Mukachevo");

  // Saved places: the current one checked, each also under "Remove preset…";
  // the current place is saved already, so saving is greyed.
  p.Locations = {{"kyiv", "1.1"}, {"lviv", "2.1"}};
  // Copies the row, because the vector it comes from is gone at the end of this statement.
  const menuItem saved = menuItems(kMenuPlaces, {p, "2.1"})[0];
  // A saved place has two ids built on its position: 710 plus the index chooses it and 730 plus
  // the index removes it. Lviv, at index 1, is therefore 711 and 731.
  EXPECT_EQ(
      saved.submenu,
      (std::vector<menuItem>{
          {kItemGrayed, 700, "Save current city and group", {}},
          {kItemSeparator, 0, "", {}},
          {kItemPlain, 710, "Kyiv (city)  ·  1.1", {}},
          {kItemChecked, 711, "Lviv  ·  2.1", {}},
          {kItemSeparator, 0, "", {}},
          {kItemPopup,
           0,
           "Remove preset…",
           {{kItemPlain, 730, "Kyiv (city)  ·  1.1", {}}, {kItemPlain, 731, "Lviv  ·  2.1", {}}}},
      }));
  // No group chosen: nothing to save.
  EXPECT_EQ(menuItems(kMenuPlaces, {p, ""})[0].submenu[0].flags, kItemGrayed);
}

// The leads in force are merged into the presets in ascending order. The 7 is not a preset, so it
// gets a row of its own and moves the later ones down, while 15 is already there and is simply
// checked. An id thus gives a position in the list, not a number of minutes.
TEST(Menus, RemindersMenuOffersThePresetsAndTheLeadsInForce) {
  prefs p;
  p.Lang = 2;
  p.AlertLeads = {7, 15};
  std::string joined;
  for (const menuItem& each : menuItems(kMenuReminders, {p, "3.1"})) {
    joined += std::to_string(each.id) + (each.flags == kItemChecked ? "*" : "") +
              (each.flags == kItemSeparator ? "-" : "=" + each.text) + ";";
  }
  EXPECT_EQ(joined,
            "600=1 min before;601=5 min before;602*=7 min before;603=10 min before;"
            "604*=15 min before;605=30 min before;606=60 min before;607=90 min before;"
            "608=120 min before;609=180 min before;0-;650=Set custom times…;651=Turn all off;"
            "0-;0=Remind before power returns;670*=Notify when the schedule changes;"
            "671*=Notify about emergency outages;");
  // Reads the preferences by reference, so each call shows the changes made to them since the last
  // one.
  const auto returns = [&] {
    std::string out;
    const std::vector<menuItem> items = menuItems(kMenuReminders, {p, "3.1"});
    // Row 14 is the popup as long as there are ten leads: rows 0 to 9, a separator, two commands,
    // another separator, then this one.
    for (const menuItem& each : items.at(14).submenu) {
      out +=
          std::to_string(each.id) + (each.flags == kItemChecked ? "*" : "") + "=" + each.text + ";";
    }
    return out;
  };
  EXPECT_EQ(returns(), "660*=Off;661=5 min;662=10 min;663=15 min;664=30 min;665=1 h;");
  p.ReturnAlertMinutes = 45;  // typed into the settings file: offered too
  p.ChangeNotices = false;
  p.Lang = 0;
  // The 45 goes between 30 minutes and 1 hour and takes id 665, which moves 1 hour to 666.
  EXPECT_EQ(returns(),
            "660=Не напоминать;661=5 мин;662=10 мин;663=15 мин;664=30 мин;665*=45 мин;666=1 ч;");
  // The last two rows are the notice switches, so the second from the end is the one for schedule
  // changes, now unchecked.
  EXPECT_EQ(menuItems(kMenuReminders, {p, "3.1"}).end()[-2],
            (menuItem{kItemPlain, 670, "Сообщать об изменениях графика", {}}));
  p.Lang = 2;
  p.AlertLeads.clear();
  const std::vector<menuItem> none = menuItems(kMenuReminders, {p, "3.1"});
  EXPECT_EQ(std::ranges::find(none, 651, &menuItem::id)->flags, kItemChecked)
      << "no leads: all off is checked";
}

// The third value in the braces says whether this copy is registered, and it affects the check
// mark on the first row.
TEST(Menus, StartupMenuChecksARegisteredCopy) {
  prefs p;
  p.Lang = 1;
  EXPECT_EQ(menuItems(kMenuStartup, {p, "", true}),
            (std::vector<menuItem>{
                {kItemChecked, 5, "Запускати цю копію під час входу", {}},
                {kItemPlain, 7, "Вимкнути автозапуск", {}},
                {kItemPlain, 8, "Налаштування автозавантаження Windows…", {}},
            }));
  EXPECT_EQ(menuItems(kMenuStartup, {p, "", false})[0].flags, kItemPlain);
}

// Probes the ids at both ends of a range and just outside it. The index is the id less the start
// of its range, so 243 is settlement 43 and 741 is removal 11. Ids in the gaps, and negative ones,
// give the empty command.
TEST(Menus, CommandIdsAtTheEdgesOfTheirRanges) {
  struct idCase {
    int id;
    menuCommand expected;
  };
  const idCase cases[] = {
      {0, {}},
      {1, {menuAction::openWidget}},
      {4, {menuAction::exit}},
      {14, {menuAction::onlineApply}},
      {15, {}},
      {29, {}},
      {30, {menuAction::onlinePolicy, 0}},
      {33, {menuAction::onlinePolicy, 3}},
      {34, {}},
      {199, {}},
      {200, {menuAction::chooseCity, 0}},
      {243, {menuAction::chooseCity, 43}},
      {244, {}},
      {399, {}},
      {400, {menuAction::language, 0}},
      {402, {menuAction::language, 2}},
      {403, {}},
      {499, {}},
      {500, {menuAction::refreshInterval, 0}},
      {505, {menuAction::refreshInterval, 5}},
      {506, {}},
      {599, {}},
      {600, {menuAction::alertLead, 0}},
      {606, {menuAction::alertLead, 6}},
      {607, {}},  // past the seven reminder choices shown
      {650, {menuAction::customAlerts}},
      {651, {menuAction::alertsOff}},
      {660, {menuAction::returnAlert, 0}},
      {666, {menuAction::returnAlert, 6}},
      {667, {}},
      {670, {menuAction::noticeSwitch, 0}},
      {671, {menuAction::noticeSwitch, 1}},
      {672, {}},  // past the two switches
      {699, {}},
      {700, {menuAction::savePlace}},
      {710, {menuAction::choosePlace, 0}},
      {741, {menuAction::removePlace, 11}},
      {742, {}},
      {760, {menuAction::otherOutages}},
      {761, {}},
      {770, {menuAction::powerWeek}},
      {771, {menuAction::powerRecord}},
      {772, {menuAction::powerCsv}},
      {773, {}},
      {-1, {}},
  };
  for (const idCase& c : cases) {
    // The second argument is the number of reminder choices on show. With 7, the last valid
    // reminder id is 606.
    EXPECT_EQ(menuCommandFor(c.id, 7), c.expected) << c.id;
  }
}

// Every item a menu can show is a command the program carries out, and
// every command's ids lead back to it.
TEST(Menus, EveryItemCarriesACommand) {
  // The preferences are filled so that the menus show their variable rows: two saved places, and a
  // lead of 45 that is not among the presets.
  prefs p;
  p.Locations = {{"kyiv", "2.1"}, {"ladan", "3.1"}};
  p.AlertLeads = {5, 15, 45};
  onlineState online;
  online.knownRelease.Version = "3.2.0";
  // Has to come from the same leads the menu is built with, since it limits which reminder ids are
  // accepted. Nine presets and the 45 make ten, so ids up to 609 count.
  const int alertChoices = static_cast<int>(alertMenuChoices(p.AlertLeads).size());
  // The lambda calls itself for submenus, which needs a declared type: with auto, its name could
  // not be used inside its own initializer.
  std::function<void(const std::vector<menuItem>&)> walk = [&](const std::vector<menuItem>& items) {
    for (const menuItem& each : items) {
      // A popup only opens its submenu, so its rows are checked in place of its own id.
      if (each.flags & kItemPopup) {
        walk(each.submenu);
      } else if (each.flags != kItemSeparator) {
        // Only a greyed line that says there is nothing to choose has no command.
        if (each.id == 0 && each.flags == kItemGrayed) continue;
        EXPECT_NE(menuCommandFor(each.id, alertChoices).action, menuAction::none)
            << each.id << " " << each.text;
      }
    }
  };
  for (int kind : {kMenuTray, kMenuPlaces, kMenuRefresh, kMenuReminders, kMenuLanguage,
                   kMenuStartup, kMenuUpdate}) {
    walk(menuItems(kind, {p, "3.1", false, &online}));
  }
  for (const commandIds& each : kCommandIds) {
    // An index equal to the count is one past the end and must give 0, the id that stands for no
    // command.
    EXPECT_EQ(commandId(each.action, each.count), 0);
    // The reminder choices and the balloons' switches have ids kept for more.
    const int last = each.action == menuAction::alertLead ? alertChoices - 1
                     : each.action == menuAction::noticeSwitch
                         ? static_cast<int>(noticeSwitches().size()) - 1
                         : each.count - 1;
    // Goes from action and index to id and back again, using the highest index in use. For the
    // reminders that is 9, because ten choices are on show.
    EXPECT_EQ(menuCommandFor(commandId(each.action, last), alertChoices),
              (menuCommand{each.action, last}));
  }
}

}  // namespace
}  // namespace kestro
