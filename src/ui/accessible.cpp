#include "accessible.hpp"

#include <algorithm>
#include <array>

#include "group_picker.hpp"
#include "headline.hpp"
#include "hover.hpp"
#include "kyiv_zone.hpp"
#include "schedule.hpp"
#include "themes.hpp"

namespace kestro {

namespace {

// Names of the controls that show only a symbol.
constexpr triple kCloseName{"Закрыть", "Закрити", "Close"};
constexpr triple kBackName{"Назад", "Назад", "Back"};
constexpr triple kRefreshName{"Обновить", "Оновити", "Refresh"};
constexpr triple kRefreshingName{"Обновление…", "Оновлення…", "Refreshing…"};
constexpr triple kPossibleSlot{"Возможное отключение ", "Можливе відключення ", "Possible outage "};
constexpr triple kIntervalList{"Интервалы отключений", "Інтервали відключень", "Outage intervals"};
constexpr triple kIncidentList{"Сообщения об авариях", "Повідомлення про аварії", "Outage reports"};
constexpr triple kIncidentNow{" (авария сейчас)", " (аварія зараз)", " (an outage now)"};
constexpr triple kStripName{
    "Свет пропадал на этом ПК: ", "Світло зникало на цьому ПК: ", "Power lost on this PC: "};
constexpr triple kWeekList{"Дни", "Дні", "Days"};

// A visible text without the arrows and chevrons that only say "opens a menu"
// or "opens a page": the role says that.
std::string spoken(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool symbol = false;
    for (const std::string_view mark : {"▾", "↗", "›", "✓"}) {
      if (text.substr(i).starts_with(mark)) {
        i += mark.size();
        while (!out.empty() && out.back() == ' ') out.pop_back();
        symbol = true;
        break;
      }
    }
    if (!symbol) out += text[i++];
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Lists span their items with a 2-unit margin above the first, so a point
// there finds the list itself.
field spanOf(field first, field last) {
  return {first.x, first.y - 2, last.x + last.w - first.x, last.y + last.h - first.y + 2};
}

class treeBuilder {
 public:
  explicit treeBuilder(const accessibleInputs& in) : in_(in) {}

  void text(std::string_view name, field rect) {
    if (!name.empty()) out_.push_back({accRole::staticText, std::string(name), 0, rect});
  }
  void control(accRole role, std::string name, field rect, int focusId, unsigned more = 0) {
    unsigned states = more;
    if (focusId != kNoFocusId) {
      states |= kAccFocusable;
      if (focusId == in_.focus) states |= kAccFocused;
    }
    out_.push_back({role, std::move(name), states, rect, focusId, true});
  }
  // A control reached by the mouse only: the covering panels' back and close.
  void pointerOnly(accRole role, std::string name, field rect) {
    out_.push_back({role, std::move(name), 0, rect, kNoFocusId, true});
  }
  void list(std::string_view name, field rect) {
    out_.push_back({accRole::list, std::string(name), 0, rect});
  }
  void item(std::string name, field rect) {
    out_.push_back({accRole::listItem, std::move(name), 0, rect});
  }
  std::vector<accElement> take() { return std::move(out_); }

 private:
  const accessibleInputs& in_;
  std::vector<accElement> out_;
};

void mainTree(const accessibleInputs& in, treeBuilder& t) {
  const int lang = in.lang;
  const int tab = in.panel.tab;
  t.text(kBrandTitle, kBrandSpot.area());
  // The two menus are named as the settings fields that open the same menus.
  t.control(accRole::menuButton,
            std::string(tr(kSettingsLabels[0], lang)) + ": " +
                std::string(name(city(in.settings.City), lang)),
            mainField(kFieldSettlement), kFieldSettlement);
  t.control(accRole::pushButton, groupButtonLabel(in.group, lang), mainField(kFieldGroup),
            kFieldGroup);
  t.control(accRole::pushButton, std::string(tr(kSettingsTitle, lang)), mainField(kFieldSettings),
            kFieldSettings);
  t.control(accRole::pushButton, std::string(tr(kCloseName, lang)), mainField(kFieldClose),
            kFieldClose);
  const incidentState& incidents = in.incidents;
  for (int each = 0; each < 3; ++each) {
    std::string label = tabLabel(each, in.now, lang);
    // The tab turns red for an emergency going on now; say it in words.
    if (each == 2 && tab != 2 && !incidents.failed &&
        std::ranges::any_of(incidents.current.Notices, [&](const incidentNotice& n) {
          return active(incidents.current, in.now, n);
        })) {
      label += tr(kIncidentNow, lang);
    }
    t.control(accRole::pageTab, std::move(label), mainField(kFieldToday + each), kFieldToday + each,
              kAccSelectable | (each == tab ? kAccSelected : 0u));
  }
  const bool running = tab == 2 ? incidents.fetching : in.schedule.fetching;
  // A download under way ignores the button, which shows "…" meanwhile.
  t.control(accRole::pushButton, std::string(tr(running ? kRefreshingName : kRefreshName, lang)),
            mainField(kFieldRefresh), kFieldRefresh, running ? kAccUnavailable : 0u);

  if (tab == 2) {
    const incidentData& data = incidents.current;
    t.text(tr(kIncidentHeading, lang), kIncidentHeadingSpot.area());
    t.text(tr(kIncidentSubheading, lang), kIncidentSubheadingSpot.area());
    if (!data.Notices.empty()) {
      const bool doubtful = unconfirmed(data, incidents.failed, in.now);
      t.text(tr(doubtful ? kIncidentCachedHint : kIncidentClickHint, lang),
             kIncidentHintSpot.area());
      const int last = kFieldNotice + static_cast<int>(data.Notices.size()) - 1;
      t.list(tr(kIncidentList, lang), spanOf(mainField(kFieldNotice), mainField(last)));
      int id = kFieldNotice;
      for (const incidentNotice& notice : data.Notices) {
        t.control(accRole::listItem,
                  noticeLabel(notice, lang) + ", " + incidentTime(notice.At) + ". " + notice.Text,
                  mainField(id), id);
        ++id;
      }
    } else {
      t.text(emptyIncidentsTitle(data, incidents.fetching, incidents.failed, in.now, lang),
             kNoIncidentTitleSpot.area());
      t.text(tr(kNoReportNote, lang), kNoIncidentNote);
    }
    if (!isZero(data.Checked)) {
      t.text(std::string(tr(kIncidentChecked, lang)) + incidentTime(data.Checked) + " · Ritmo UA",
             kIncidentCheckedSpot.area());
    }
    t.control(accRole::link, spoken(tr(kIncidentLookupButton, lang)),
              mainField(kFieldIncidentsLeft), kFieldIncidentsLeft);
    t.control(accRole::link, spoken(tr(kIncidentRegionButton, lang)),
              mainField(kFieldIncidentsRight), kFieldIncidentsRight);
    return;
  }

  const snapshot& snap = in.schedule.currentSnapshot;
  const headlineText h =
      headline(in.group, snap, in.schedule.fetching, in.schedule.fetchFailed, lang, in.now);
  t.text(h.label + ". " + h.title + ". " + h.detail, kHeadlineCard);
  if (in.battery) {
    t.text(in.battery->detail.empty() ? in.battery->title
                                      : in.battery->title + ". " + in.battery->detail,
           kBatteryLine);
  }
  if (tab == 0 && in.log) {
    // The strip under the timeline: today's outages as this PC saw them.
    std::string seen;
    for (const outagePart& part :
         partsOfDay(powerOutages(in.log->Events, in.now), shownDay(in.now, 0), in.now)) {
      if (!seen.empty()) seen += ", ";
      seen += std::string(part.fromExact ? "" : "≈") + kyivClockText(part.from) + " — " +
              (part.openEnd ? "?" : std::string(part.toExact ? "" : "≈") + kyivClockText(part.to));
    }
    if (!seen.empty()) t.text(std::string(tr(kStripName, lang)) + seen, kPowerStrip);
  }

  const std::vector<slot> slots = slotsFor(shownDay(in.now, tab), snap.Slots);
  if (slots.empty()) {
    t.text(tr(kNoSlotsTitle, lang), kNoSlotsTitleSpot.area());
    t.text(tr(kNoSlotsDetail, lang), kNoSlotsDetailSpot.area());
  } else {
    const int rows = std::min(static_cast<int>(slots.size()), kIntervalRows);
    const bool more = static_cast<int>(slots.size()) > kIntervalRows;
    t.list(tr(kIntervalList, lang),
           spanOf(intervalRow(0), more ? kMoreIntervalsSpot.area() : intervalRow(rows - 1)));
    for (int j = 0; j < rows; ++j) {
      const slot& each = slots[static_cast<std::size_t>(j)];
      t.item((each.Possible ? std::string(tr(kPossibleSlot, lang)) : std::string()) +
                 spoken(intervalLabel(each).substr(each.Possible ? 1 : 0)) + ", " +
                 intervalDuration(each, lang),
             intervalRow(j));
    }
    if (more) {
      t.item(spoken(moreIntervalsLine(static_cast<int>(slots.size()) - kIntervalRows, lang)),
             kMoreIntervalsSpot.area());
    }
  }
  t.control(accRole::menuButton,
            std::string(tr(kSettingsLabels[2], lang)) + ": " +
                spoken(footerStatus(snap.Saved, in.settings.RefreshMinutes, lang)),
            mainField(kFieldRefreshMode), kFieldRefreshMode);
  t.control(accRole::link, spoken(tr(kScheduleLink, lang)), mainField(kFieldScheduleLink),
            kFieldScheduleLink);
  t.control(accRole::link, spoken(tr(kRegionLink, lang)), mainField(kFieldRegionLink),
            kFieldRegionLink);
}

void navTree(const accessibleInputs& in, treeBuilder& t) {
  const int lang = in.lang;
  t.pointerOnly(accRole::pushButton, std::string(tr(kBackName, lang)), panelBack(in.panel.kind));
  t.pointerOnly(accRole::pushButton, std::string(tr(kCloseName, lang)), panelClose(in.panel.kind));
}

void settingsTree(const accessibleInputs& in, treeBuilder& t) {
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
              settingsField(i), i);
  }
  t.text(settingsFooter(in.schedule.currentSnapshot.Saved, in.schedule.fetchFailed, in.now, lang),
         kSettingsFooterSpot.area());
}

void themesTree(const accessibleInputs& in, treeBuilder& t) {
  const int lang = in.lang;
  navTree(in, t);
  t.text(tr(kThemePickerTitle, lang), kPanelTitleSpot.area());
  t.text(tr(kThemePickerSubtitle, lang), kThemePickerSubtitleSpot.area());
  t.list(tr(kThemePickerTitle, lang), spanOf(themeField(0), themeField(kThemeCount - 1)));
  for (int i = 0; i < kThemeCount; ++i) {
    const themeEntry& entry = themes()[static_cast<std::size_t>(i)];
    t.control(accRole::listItem, std::string(tr(entry.label, lang)), themeField(i), i,
              kAccSelectable | (entry.key == in.settings.Theme ? kAccSelected : 0u));
  }
  t.text(tr(kThemePickerFooter, lang), kThemePickerFooterSpot.area());
}

void groupsTree(const accessibleInputs& in, treeBuilder& t) {
  const int lang = in.lang;
  navTree(in, t);
  t.text(tr(kGroupPickerTitle, lang), kGroupPickerTitleSpot.area());
  t.text(tr(kGroupPickerSubtitle, lang), kGroupPickerSubtitleSpot.area());
  t.text(name(city(in.settings.City), lang), kGroupPickerPlaceSpot.area());
  t.text(tr(kGroupPickerHint, lang), kGroupPickerHintSpot.area());
  if (!in.group.empty()) {
    t.text(std::string(tr(kGroupCurrent, lang)) + std::string(in.group), kGroupCurrentBadge);
  }
  t.list(tr(kGroupPickerTitle, lang), spanOf(groupField(0), groupField(kGroupCount - 1)));
  for (int i = 0; i < kGroupCount; ++i) {
    const std::string_view group = groupList[static_cast<std::size_t>(i)];
    t.control(accRole::listItem, groupButtonLabel(group, lang), groupField(i), i,
              kAccSelectable | (group == in.group ? kAccSelected : 0u));
  }
  t.control(accRole::link, spoken(tr(groupLinkLabel(in.settings.City), lang)),
            groupField(kGroupLink), kGroupLink);
}

void weekTree(const accessibleInputs& in, treeBuilder& t) {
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
  t.control(accRole::pushButton, std::string(tr(kWeekCsvLabel, lang)), kWeekCsvButton, 0);
}

}  // namespace

std::vector<accElement> accessibleTree(const accessibleInputs& in) {
  treeBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::main:
      mainTree(in, t);
      break;
    case panelKind::settings:
      settingsTree(in, t);
      break;
    case panelKind::themes:
      themesTree(in, t);
      break;
    case panelKind::groups:
      groupsTree(in, t);
      break;
    case panelKind::week:
      weekTree(in, t);
      break;
  }
  return t.take();
}

int accessibleHit(const std::vector<accElement>& tree, int x, int y) {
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

int accessibleFocused(const std::vector<accElement>& tree, int focus) {
  if (focus == kNoFocusId) return -1;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].focusId == focus) return static_cast<int>(i);
  }
  return -1;
}

std::string_view accRoleName(accRole role) {
  switch (role) {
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

std::string_view accDefaultAction(const accElement& e, int lang) {
  if (!e.clickable) return {};
  switch (e.role) {
    case accRole::menuButton:
      return tr({"Открыть", "Відкрити", "Open"}, lang);
    case accRole::pageTab:
      return tr({"Переключить", "Перемкнути", "Switch"}, lang);
    case accRole::listItem:
      // An incident card opens its post; a theme or group card chooses it.
      if (e.focusId >= kFieldNotice) return tr({"Перейти", "Перейти", "Jump"}, lang);
      return tr({"Выбрать", "Вибрати", "Select"}, lang);
    case accRole::link:
      return tr({"Перейти", "Перейти", "Jump"}, lang);
    default:
      return tr({"Нажать", "Натиснути", "Press"}, lang);
  }
}

std::vector<int> mainFocusOrder(int tab, int noticeCount) {
  std::vector<int> order;
  for (int id = kFieldSettlement; id <= kFieldRefresh; ++id) order.push_back(id);
  if (tab != 2) {
    for (int id = kFieldRefreshMode; id <= kFieldRegionLink; ++id) order.push_back(id);
    return order;
  }
  for (int i = 0; i < noticeCount; ++i) order.push_back(kFieldNotice + i);
  order.push_back(kFieldIncidentsLeft);
  order.push_back(kFieldIncidentsRight);
  return order;
}

int mainFocusMove(int focus, bool back, int tab, int noticeCount) {
  const std::vector<int> order = mainFocusOrder(tab, noticeCount);
  const auto at = std::ranges::find(order, focus);
  if (at == order.end()) return back ? order.back() : order.front();
  const auto i = static_cast<std::size_t>(at - order.begin());
  const std::size_t n = order.size();
  return order[back ? (i + n - 1) % n : (i + 1) % n];
}

}  // namespace kestro
