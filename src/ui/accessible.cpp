#include "accessible.hpp"

#include <algorithm>
#include <array>

#include "group_picker.hpp"
#include "headline.hpp"
#include "hover.hpp"
#include "kyiv_zone.hpp"
#include "locations.hpp"
#include "panel_description.hpp"
#include "schedule.hpp"
#include "themes.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

// Names of the controls that show only a symbol.
constexpr triple kCloseName{"Закрыть", "Закрити", "Close"};
constexpr triple kRefreshName{"Обновить", "Оновити", "Refresh"};
constexpr triple kRefreshingName{"Обновление…", "Оновлення…", "Refreshing…"};
constexpr triple kPossibleSlot{"Возможное отключение ", "Можливе відключення ", "Possible outage "};
constexpr triple kIntervalList{"Интервалы отключений", "Інтервали відключень", "Outage intervals"};
constexpr triple kIncidentList{"Сообщения об авариях", "Повідомлення про аварії", "Outage reports"};
constexpr triple kIncidentNow{" (авария сейчас)", " (аварія зараз)", " (an outage now)"};
constexpr triple kStripName{
    "Свет пропадал на этом ПК: ", "Світло зникало на цьому ПК: ", "Power lost on this PC: "};

void mainTree(const panelInputs& in, panelBuilder& t) {
  const int lang = in.lang;
  const int tab = in.panel.tab;
  t.text(kBrandTitle, kBrandSpot.area());
  // The two menus are named as the settings fields that open the same menus.
  t.control(accRole::menuButton,
            std::string(tr(kSettingsLabels[0], lang)) + ": " +
                std::string(name(city(in.settings.City), lang)),
            mainField(kFieldSettlement), kFieldSettlement, {actKind::menu, kMenuPlaces});
  t.control(accRole::pushButton, groupButtonLabel(in.group, lang), mainField(kFieldGroup),
            kFieldGroup, {actKind::open, static_cast<int>(panelKind::groups)});
  t.control(accRole::pushButton, std::string(tr(kSettingsTitle, lang)), mainField(kFieldSettings),
            kFieldSettings, {actKind::open, static_cast<int>(panelKind::settings)});
  t.control(accRole::pushButton, std::string(tr(kCloseName, lang)), mainField(kFieldClose),
            kFieldClose, {actKind::close});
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
              {actKind::tab, each}, kAccSelectable | (each == tab ? kAccSelected : 0u));
  }
  const bool running = tab == 2 ? incidents.fetching : in.schedule.fetching;
  // A download under way ignores the button, which shows "…" meanwhile.
  t.control(accRole::pushButton, std::string(tr(running ? kRefreshingName : kRefreshName, lang)),
            mainField(kFieldRefresh), kFieldRefresh, {actKind::refresh},
            running ? kAccUnavailable : 0u);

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
                  mainField(id), id, {actKind::link, 0, incidentPostTarget(notice)});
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
              mainField(kFieldIncidentsLeft), kFieldIncidentsLeft,
              {actKind::link, 0, incidentLookupTarget(data, city(in.settings.City).region)});
    t.control(accRole::link, spoken(tr(kIncidentRegionButton, lang)),
              mainField(kFieldIncidentsRight), kFieldIncidentsRight,
              {actKind::link, 0, incidentRegionPage(city(in.settings.City).region)});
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
            mainField(kFieldRefreshMode), kFieldRefreshMode, {actKind::menu, kMenuRefresh});
  t.control(accRole::link, spoken(tr(kScheduleLink, lang)), mainField(kFieldScheduleLink),
            kFieldScheduleLink,
            {actKind::link, 0, currentSchedulePage(in.settings.City, in.group)});
  t.control(accRole::link, spoken(tr(kRegionLink, lang)), mainField(kFieldRegionLink),
            kFieldRegionLink, {actKind::link, 0, pageURL(in.settings.City)});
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
    case panelKind::main:
      mainTree(in, t);
      break;
    case panelKind::settings:
    case panelKind::themes:
    case panelKind::groups:
    case panelKind::week:
      return withoutDrawings(describePanel(in));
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
