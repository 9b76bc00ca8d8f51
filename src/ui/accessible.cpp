#include "accessible.hpp"

#include <algorithm>
#include <array>

#include "group_picker.hpp"
#include "headline.hpp"
#include "hover.hpp"
#include "kyiv_zone.hpp"
#include "locations.hpp"
#include "main_panel.hpp"
#include "panel_description.hpp"
#include "schedule.hpp"
#include "themes.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

constexpr triple kWeekList{"Дни", "Дні", "Days"};

void navTree(const panelInputs&, panelBuilder& t) {
  describeNav(t);
}

// The group and the theme open a panel of their own; the rest a menu.
panelAction settingsAction(int i) {
  static constexpr int kMenus[kSettingsFieldCount] = {kMenuPlaces,    kMenuPlaces, kMenuRefresh,
                                                      kMenuReminders, kMenuPlaces, kMenuLanguage,
                                                      kMenuStartup,   kMenuUpdate};
  if (i == 1) return {actKind::open, static_cast<int>(panelKind::groups)};
  if (i == 4) return {actKind::open, static_cast<int>(panelKind::themes)};
  return {actKind::menu, kMenus[i]};
}

void settingsTree(const panelInputs& in, panelBuilder& t) {
  const int lang = in.lang;
  navTree(in, t);
  t.text(tr(kSettingsTitle, lang), kPanelTitleSpot.area());
  t.text(settingsSubtitle(lang), kSettingsSubtitleSpot.area());
  const auto values = settingValues(in.settings, in.group, in.startup);
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    if (i % 2 == 0) {
      t.text(tr(kSettingsCards[static_cast<std::size_t>(i / 2)], lang),
             settingsCardHeading(i / 2).area());
    }
    // The group and the theme open a panel of their own; the rest a menu.
    const accRole role = i == 1 || i == 4 ? accRole::pushButton : accRole::menuButton;
    const auto row = static_cast<std::size_t>(i);
    t.control(role, std::string(tr(kSettingsLabels[row], lang)) + ": " + spoken(values[row]),
              settingsField(i), i, settingsAction(i));
  }
  t.text(settingsFooter(in.schedule.currentSnapshot.Saved, in.schedule.fetchFailed, in.now, lang),
         kSettingsFooterSpot.area());
}

void themesTree(const panelInputs& in, panelBuilder& t) {
  const int lang = in.lang;
  navTree(in, t);
  t.text(tr(kThemePickerTitle, lang), kPanelTitleSpot.area());
  t.text(tr(kThemePickerSubtitle, lang), kThemePickerSubtitleSpot.area());
  t.list(tr(kThemePickerTitle, lang), spanOf(themeField(0), themeField(kThemeCount - 1)));
  for (int i = 0; i < kThemeCount; ++i) {
    const themeEntry& entry = themes()[static_cast<std::size_t>(i)];
    t.control(accRole::listItem, std::string(tr(entry.label, lang)), themeField(i), i,
              {actKind::choose, i},
              kAccSelectable | (entry.key == in.settings.Theme ? kAccSelected : 0u));
  }
  t.text(tr(kThemePickerFooter, lang), kThemePickerFooterSpot.area());
}

void weekTree(const panelInputs& in, panelBuilder& t) {
  const int lang = in.lang;
  navTree(in, t);
  t.text(tr(kWeekTitle, lang), {68, 15, 300, 34});
  t.text(tr(kWeekSubtitle, lang), {69, 45, 350, 21});
  const powerLog none;
  const powerLog& log = in.log ? *in.log : none;
  const std::vector<weekRow> rows = weekRows(log, powerOutages(log.Events, in.now), in.now, lang);
  if (!rows.empty()) {
    t.list(tr(kWeekList, lang),
           spanOf(weekRowField(0), weekRowField(static_cast<int>(rows.size()) - 1)));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    t.item(rows[i].label + ": " + weekRowSummary(rows[i], lang), weekRowField(static_cast<int>(i)));
  }
  t.control(accRole::pushButton, std::string(tr(kWeekCsvLabel, lang)), kWeekCsvButton, 0,
            {actKind::command, commandId(menuAction::powerCsv)});
}

}  // namespace

namespace {

std::vector<panelElement> withoutDrawings(std::vector<panelElement> list) {
  std::erase_if(list, [](const panelElement& e) { return e.role == accRole::none; });
  for (panelElement& e : list) e.marks.clear();
  return list;
}

}  // namespace

std::vector<panelElement> accessibleTree(const panelInputs& in) {
  panelBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::settings:
      settingsTree(in, t);
      break;
    case panelKind::themes:
      themesTree(in, t);
      break;
    case panelKind::main:
    case panelKind::groups:
      return withoutDrawings(describePanel(in));
    case panelKind::week:
      weekTree(in, t);
      break;
  }
  return t.take();
}

int accessibleHit(const std::vector<panelElement>& tree, int x, int y) {
  int best = -1;
  long bestArea = 0;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const field& r = tree[i].rect;
    const long area = static_cast<long>(r.w) * r.h;
    if (r.holds(x, y) && (best < 0 || area < bestArea)) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  }
  return best;
}

int accessibleFocused(const std::vector<panelElement>& tree, int focus) {
  if (focus == kNoId) return -1;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].id == focus) return static_cast<int>(i);
  }
  return -1;
}

std::string_view accRoleName(accRole role) {
  switch (role) {
    case accRole::none:
    case accRole::staticText:
      return "text";
    case accRole::pushButton:
      return "pushbutton";
    case accRole::menuButton:
      return "menubutton";
    case accRole::pageTab:
      return "pagetab";
    case accRole::list:
      return "list";
    case accRole::listItem:
      return "listitem";
    case accRole::link:
      return "link";
  }
  return "text";
}

std::vector<std::string_view> accStateNames(unsigned states) {
  static constexpr std::array<std::pair<accState, std::string_view>, 5> kNames{{
      {kAccFocusable, "focusable"},
      {kAccFocused, "focused"},
      {kAccSelectable, "selectable"},
      {kAccSelected, "selected"},
      {kAccUnavailable, "unavailable"},
  }};
  std::vector<std::string_view> out;
  for (const auto& [bit, label] : kNames) {
    if (states & bit) out.push_back(label);
  }
  return out;
}

std::string_view accDefaultAction(const panelElement& e, int lang) {
  if (e.action.kind == actKind::none) return {};
  switch (e.role) {
    case accRole::menuButton:
      return tr({"Открыть", "Відкрити", "Open"}, lang);
    case accRole::pageTab:
      return tr({"Переключить", "Перемкнути", "Switch"}, lang);
    case accRole::listItem:
      // An incident card opens its post; a theme or group card chooses it.
      if (e.id >= kFieldNotice) return tr({"Перейти", "Перейти", "Jump"}, lang);
      return tr({"Выбрать", "Вибрати", "Select"}, lang);
    case accRole::link:
      return tr({"Перейти", "Перейти", "Jump"}, lang);
    default:
      return tr({"Нажать", "Натиснути", "Press"}, lang);
  }
}

}  // namespace kestro
