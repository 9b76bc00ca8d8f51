/*
 * Turns the panel inputs into the ordered element list of the main view. describeMain adds the top
 * controls, then either the incident reports, for tab 2, or the headline, battery, timeline,
 * strip, intervals and footer. The helpers append to the same builder, giving a control its spoken
 * name, area, action and the marks that draw it. The order of the calls is also the order in which
 * the focus moves, so moving a call moves the focus with it. Hover and focus are read from the
 * builder while the marks are made.
 */
#include "main_panel.hpp"

#include <algorithm>
#include <array>

#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "locations.hpp"
#include "panel_elements.hpp"
#include "power_marks.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

// The controls, each ring clear of its neighbours.
constexpr field kSettlementButton{62, 41, 183, 26};  // clear of the title and the text
constexpr field kGroupButton{250, 21, 83, 32};
constexpr field kSettingsButton{339, 21, 39, 32};
constexpr field kCloseButton{385, 21, 36, 32};
constexpr std::array<field, 3> kTabs{{{18, 67, 104, 33}, {128, 67, 110, 33}, {244, 67, 137, 33}}};
constexpr field kRefreshButton{388, 67, 34, 33};
constexpr field kRefreshModeButton{18, 437, 230, 29};
constexpr field kScheduleLinkButton{250, 437, 90, 29};
constexpr field kRegionLinkButton{342, 437, 80, 29};
// The incidents tab puts these two in the row that the refresh mode and the schedule links take on
// the other tabs; describeMain describes one set or the other, so the overlap does not matter.
constexpr field kLookupButton{18, 437, 225, 29};
constexpr field kRegionPageButton{251, 437, 171, 29};

// The notice cards stack down the panel with a 4-unit gap between them.
field noticeCard(int i) {
  // Card 1 starts at 180 + 58 = 238, below the end of card 0 at 234. Four cards end at 408, just
  // above the checked line at 415.
  return {18, 180 + 58 * i, 404, 54};
}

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

// A button of the main panel. One without a fill of its own rings the
// panel's background when it has the focus.
mark mainButton(const panelBuilder& t, int id, field at, ink fill) {
  const bool ringed = t.ringed(id);
  if (ringed && fill == ink::none) fill = ink::background;
  return buttonMark(at, 12, fill, t.hovered(id), ringed);
}

// Kinds without a case of their own take the accent colour, so a new kind is drawn in it until it
// gets a case.
ink kindInk(int kind) {
  switch (kind) {
    case kKindOutage:
      return ink::outage;
    case kKindPowerOn:
      return ink::good;
    case kKindPossible:
      return ink::possible;
    default:
      return ink::accent;
  }
}

// Word-wrapped text in `at`, cut with "…" where it does not fit.
mark wrappedMark(std::string_view text, field at, int size, ink color) {
  mark m;
  m.kind = markKind::custom;
  m.custom = customDrawing::wrappedText;
  m.at = at;
  m.text = std::string(text);
  m.size = size;
  m.color = color;
  return m;
}

// After a failed fetch the answer is false even if an older notice would still count as active, so
// the tab does not turn red on reports that could not be refreshed.
bool emergencyNow(const incidentState& incidents, instant now) {
  return !incidents.failed &&
         std::ranges::any_of(incidents.current.Notices, [&](const incidentNotice& n) {
           return active(incidents.current, now, n);
         });
}

// Adds the controls in focus order: place, group, settings, close, the three tabs, refresh. It
// runs for every tab, so these ids are on the panel whichever view follows.
void describeTop(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  const int tab = in.panel.tab;
  t.text(kBrandTitle, kBrandSpot.area()).marks = {
      [] {
        mark brand;
        brand.kind = markKind::brand;
        brand.at = {17, 17, 40, 40};
        return brand;
      }(),
      textMark(kBrandTitle, kBrandSpot, ink::text, true)};
  // The two menus are named as the settings fields that open the same menus.
  const std::string_view place = name(city(in.settings.City), lang);
  t.control(accRole::menuButton,
            std::string(tr(kSettingsLabels[0], lang)) + ": " + std::string(place),
            kSettlementButton, kFieldSettlement, {actKind::menu, kMenuPlaces})
      .marks = {mainButton(t, kFieldSettlement, kSettlementButton, ink::none),
                textMark(std::string(place) + "  ▾", 68, 43, 172, 14, ink::button2, true)};
  const std::string group = groupButtonLabel(in.group, lang);
  t.control(accRole::pushButton, group, kGroupButton, kFieldGroup,
            {actKind::open, static_cast<int>(panelKind::groups)})
      .marks = {mainButton(t, kFieldGroup, kGroupButton, ink::card),
                textMark(group, 250, 29, 83, 13, ink::button3, true, textAlign::centre)};
  // The gear's ink sits high in its line: two units down centre it.
  t.control(accRole::pushButton, std::string(tr(kSettingsTitle, lang)), kSettingsButton,
            kFieldSettings, {actKind::open, static_cast<int>(panelKind::settings)})
      .marks = {mainButton(t, kFieldSettings, kSettingsButton, ink::card),
                textMark("⚙", 339, 27, 39, 18, ink::button3, true, textAlign::centre)};
  t.control(accRole::pushButton, std::string(tr(kCloseName, lang)), kCloseButton, kFieldClose,
            {actKind::close})
      .marks = {mainButton(t, kFieldClose, kCloseButton, ink::card),
                textMark("×", 385, 23, 36, 22, ink::button2, false, textAlign::centre)};

  const incidentState& incidents = in.incidents;
  // On the incidents tab itself the warning is left out, since the reports are already in view
  // there.
  const bool emergency = tab != 2 && emergencyNow(incidents, in.now);
  for (int each = 0; each < 3; ++each) {
    // One number serves as tab index, position in kTabs, action argument and offset from
    // kFieldToday, so the three ids must stay consecutive: tab 2 gives 5 + 2 = 7, kFieldIncidents.
    const int id = kFieldToday + each;
    const field f = kTabs[static_cast<std::size_t>(each)];
    const bool selected = each == tab;
    const std::string label = tabLabel(each, in.now, lang);
    // The tab turns red for an emergency going on now; say it in words.
    const bool warn = each == 2 && emergency;
    panelElement& e =
        t.control(accRole::pageTab, warn ? label + std::string(tr(kIncidentNow, lang)) : label, f,
                  id, {actKind::tab, each}, kAccSelectable | (selected ? kAccSelected : 0u));
    e.marks.push_back(mainButton(t, id, f, selected ? ink::selectedFill : ink::card));
    if (selected && in.highContrast && !t.hovered(id) && !t.ringed(id)) {
      // The system colours leave the selected tab no fill of its own: ring it.
      e.marks.push_back(outlineMark(f, 12, 2, ink::good, 10, ink::selectedFill));
    }
    // Hover wins over the warning colour; the words in the element's name still carry the warning
    // then.
    const ink color = t.hovered(id) ? ink::button1 : warn ? ink::outage : ink::text;
    // Kept 5 units in from the edges: clear of a 2-unit ring by as much again.
    e.marks.push_back(
        textMark(label, f.x + 5, 75, f.w - 10, 12, color, selected, textAlign::centre));
  }
  const bool running = tab == 2 ? incidents.fetching : in.schedule.fetching;
  // A download under way ignores the button, which shows "…" meanwhile.
  t.control(accRole::pushButton, std::string(tr(running ? kRefreshingName : kRefreshName, lang)),
            kRefreshButton, kFieldRefresh, {actKind::refresh}, running ? kAccUnavailable : 0u)
      .marks = {
      mainButton(t, kFieldRefresh, kRefreshButton, ink::card),
      textMark(running ? "…" : "↻", 388, 72, 34, 17, ink::button3, true, textAlign::centre)};
}

// The link buttons along the foot of a tab: their labels keep 4 units from
// each edge, clear of a 2-unit ring.
void footLink(panelBuilder& t, int id, field f, std::string_view label, std::string target,
              ink fill, int labelY, int labelSize) {
  t.control(accRole::link, spoken(label), f, id, {actKind::link, 0, std::move(target)}).marks = {
      mainButton(t, id, f, fill),
      textMark(label, f.x + 4, labelY, f.w - 8, labelSize, ink::button3, true, textAlign::centre)};
}

// Shows either the notices as a list of link cards or one card saying there are none; the two foot
// links follow in both cases.
void describeIncidents(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  const incidentState& incidents = in.incidents;
  const incidentData& data = incidents.current;
  t.text(tr(kIncidentHeading, lang), kIncidentHeadingSpot.area()).marks = {
      textMark(tr(kIncidentHeading, lang), kIncidentHeadingSpot, ink::text, true)};
  t.text(tr(kIncidentSubheading, lang), kIncidentSubheadingSpot.area()).marks = {
      textMark(tr(kIncidentSubheading, lang), kIncidentSubheadingSpot, ink::subtext, false)};
  if (!data.Notices.empty()) {
    const bool doubtful = unconfirmed(data, incidents.failed, in.now);
    const std::string_view hint = tr(doubtful ? kIncidentCachedHint : kIncidentClickHint, lang);
    t.text(hint, kIncidentHintSpot.area()).marks = {
        textMark(hint, kIncidentHintSpot, doubtful ? ink::possible : ink::subtext, false)};
    // The list element comes before its items and spans from the first card to the last; there is
    // at least one notice here, so size − 1 is a valid card.
    t.list(tr(kIncidentList, lang),
           spanOf(noticeCard(0), noticeCard(static_cast<int>(data.Notices.size()) - 1)));
    // The id doubles as the card index: notice 2 has id 52 and takes noticeCard(52 − 50) at y 296.
    // It must rise once per notice to keep cards and ids in step.
    int id = kFieldNotice;
    for (const incidentNotice& notice : data.Notices) {
      const field card = noticeCard(id - kFieldNotice);
      // The name holds the full report, so a screen reader gets the words that the drawn card may
      // cut.
      panelElement& e =
          t.control(accRole::listItem,
                    noticeLabel(notice, lang) + ", " + incidentTime(notice.At) + ". " + notice.Text,
                    card, id, {actKind::link, 0, incidentPostTarget(notice)});
      ink header = ink::accent;
      if (t.hovered(id)) {
        header = ink::button1;
      } else if (noticeAlarm(data, notice, incidents.failed, in.now)) {
        header = ink::outage;
      }
      // The source's name comes with the report, as long as its author made it.
      mark label = textMark(noticeLabel(notice, lang) + "  ·  " + incidentTime(notice.At) + "  ↗",
                            card.x + 12, card.y + 4, card.w - 24, 11, header, true);
      label.mayCut = true;
      e.marks = {
          mainButton(t, id, card, ink::card), std::move(label),
          wrappedMark(notice.Text, {card.x + 12, card.y + 21, card.w - 24, 30}, 12, ink::button1)};
      ++id;
    }
  } else {
    // The card is a decoration without a name; the title and the note are elements of their own,
    // added after it so that their marks come later than the box.
    t.decoration().marks = {boxMark(kNoIncidentCard, 20, ink::card)};
    const std::string_view title =
        emptyIncidentsTitle(data, incidents.fetching, incidents.failed, in.now, lang);
    t.text(title, kNoIncidentTitleSpot.area()).marks = {
        textMark(title, kNoIncidentTitleSpot, ink::text, true)};
    t.text(tr(kNoReportNote, lang), kNoIncidentNote).marks = {
        wrappedMark(tr(kNoReportNote, lang), kNoIncidentNote, 13, ink::subtext)};
  }
  if (!isZero(data.Checked)) {
    const std::string checked =
        std::string(tr(kIncidentChecked, lang)) + incidentTime(data.Checked) + " · Ritmo UA";
    t.text(checked, kIncidentCheckedSpot.area()).marks = {
        textMark(checked, kIncidentCheckedSpot, ink::faint, false)};
  }
  const std::string_view region = city(in.settings.City).region;
  footLink(t, kFieldIncidentsLeft, kLookupButton, tr(kIncidentLookupButton, lang),
           incidentLookupTarget(data, region), ink::card, 444, 12);
  footLink(t, kFieldIncidentsRight, kRegionPageButton, tr(kIncidentRegionButton, lang),
           incidentRegionPage(region), ink::card, 444, 12);
}

// Title and detail are spoken together, or the title alone if the detail is empty. When lasts
// equals false, the battery and the detail are drawn in the outage colour.
void describeBattery(panelBuilder& t, const batteryView& view) {
  const ink color = view.lasts == false ? ink::outage : ink::accent;
  panelElement& e =
      t.text(view.detail.empty() ? view.title : view.title + ". " + view.detail, kBatteryLine);
  // A small battery: its body, the charge inside it and the terminal.
  e.marks = {boxMark({20, 235, 20, 11}, 3, color), boxMark({22, 237, 16, 7}, 2, ink::background)};
  // A negative percent leaves the body empty. The inside is 14 units wide: 50 % fills 7, while 5 %
  // would give 14 * 5 / 100 = 0 and is raised to 1 to stay visible.
  if (const int percent = t.in().batteryPercent; percent >= 0) {
    e.marks.push_back(
        boxMark({23, 238, std::max(1, 14 * std::min(percent, 100) / 100), 5}, 1, color));
  }
  e.marks.push_back(boxMark({40, 238, 3, 5}, 1, color));
  const int y = kBatteryLine.y;
  e.marks.push_back(textMark(view.title, 52, y, 370, 11, ink::text, true));
  if (!view.detail.empty()) {
    e.marks.push_back(textMark(view.detail, 52, y + 14, 370, 10,
                               view.lasts == false ? ink::outage : ink::subtext, false));
  }
}

// Draws the whole bar as one decoration: the track first, then the outages over it, the line of
// the present time and the hour marks. It has no spoken name; describeIntervals puts the same
// slots into words.
void describeTimeline(panelBuilder& t, instant shown, const std::vector<slot>& slots) {
  const panelInputs& in = t.in();
  const field bar = kTimelineBar;
  panelElement& e = t.decoration();
  e.marks.push_back(trackMark(bar, 10, ink::selectedFill));
  for (const slot& each : slots) {
    const int x1 = timelineX(each.Start, shown), x2 = timelineX(each.End, shown);
    if (x2 > x1)
      e.marks.push_back(outageMark({bar.x + x1, bar.y, x2 - x1, bar.h}, 7, each.Possible));
  }
  // The present time lies on the shown day on tab 0 alone, and the line is drawn if that day has
  // at least one slot.
  if (in.panel.tab == 0 && !slots.empty()) {
    // Three units over the bar each way: any more reaches the battery line's
    // descenders above.
    const int x = bar.x + timelineX(in.now, shown);
    e.marks.push_back(lineMark(x, bar.y - 3, x, bar.y + bar.h + 3, ink::text));
  }
  const std::vector<mark> hours = hourMarks(bar.x, bar.w - 15, 286, 11, ink::subtext);
  e.marks.insert(e.marks.end(), hours.begin(), hours.end());
}

// The strip under the timeline: today's outages as this PC saw them.
void describeStrip(panelBuilder& t, instant shown) {
  const panelInputs& in = t.in();
  std::string seen;
  std::vector<mark> marks;
  // An end that is not exact gets ≈ before its time, and an outage with an open end gets ? in
  // place of one. The parts are joined by commas into one name, while their marks gather in one
  // list.
  for (const outagePart& part : partsOfDay(powerOutages(in.log->Events, in.now), shown, in.now)) {
    if (!seen.empty()) seen += ", ";
    seen += std::string(part.fromExact ? "" : "≈") + kyivClockText(part.from) + " — " +
            (part.openEnd ? "?" : std::string(part.toExact ? "" : "≈") + kyivClockText(part.to));
    const std::vector<mark> drawn = outagePartMarks(part, shown, kPowerStrip.x, kPowerStrip.w,
                                                    kPowerStrip.y, kPowerStrip.h, ink::accent);
    marks.insert(marks.end(), drawn.begin(), drawn.end());
  }
  // The element is added after the loop because its name is complete only then; a day without
  // outages adds nothing.
  if (!seen.empty()) {
    t.text(std::string(tr(kStripName, in.lang)) + seen, kPowerStrip).marks = std::move(marks);
  }
}

// Six slots give four rows and a line for the other two; with exactly four, that line is left out
// and the list ends at the last row.
void describeIntervals(panelBuilder& t, const std::vector<slot>& slots) {
  const int lang = t.in().lang;
  if (slots.empty()) {
    t.text(tr(kNoSlotsTitle, lang), kNoSlotsTitleSpot.area()).marks = {
        textMark(tr(kNoSlotsTitle, lang), kNoSlotsTitleSpot, ink::text, true)};
    t.text(tr(kNoSlotsDetail, lang), kNoSlotsDetailSpot.area()).marks = {
        textMark(tr(kNoSlotsDetail, lang), kNoSlotsDetailSpot, ink::subtext, false)};
    return;
  }
  const int rows = std::min(static_cast<int>(slots.size()), kIntervalRows);
  const bool more = static_cast<int>(slots.size()) > kIntervalRows;
  // With more slots than rows the list reaches down to the extra line, which is an item of it too.
  t.list(tr(kIntervalList, lang),
         spanOf(intervalRow(0), more ? kMoreIntervalsSpot.area() : intervalRow(rows - 1)));
  for (int j = 0; j < rows; ++j) {
    const slot& each = slots[static_cast<std::size_t>(j)];
    const field row = intervalRow(j);
    const std::string label = intervalLabel(each);
    const std::string duration = intervalDuration(each, lang);
    // The name drops the first byte of a possible slot's label and says kPossibleSlot in its
    // place, so the mark at the start of that label has to stay one byte long.
    t.item((each.Possible ? std::string(tr(kPossibleSlot, lang)) : std::string()) +
               spoken(label.substr(each.Possible ? 1 : 0)) + ", " + duration,
           row)
        .marks = {
        boxMark(row, 8, ink::card), outageMark({row.x + 10, row.y + 6, 8, 8}, 5, each.Possible),
        textMark(label, row.x + 30, row.y + 1, 202, 14, ink::text, true),
        textMark(duration, 275, row.y + 2, 134, 13, ink::subtext, false, textAlign::right)};
  }
  if (more) {
    const std::string line =
        moreIntervalsLine(static_cast<int>(slots.size()) - kIntervalRows, lang);
    t.item(spoken(line), kMoreIntervalsSpot.area()).marks = {
        textMark(line, kMoreIntervalsSpot, ink::accent, false)};
  }
}

void describeFooter(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  t.decoration().marks = {lineMark(18, 428, 422, 428, ink::line)};
  const std::string status =
      footerStatus(in.schedule.currentSnapshot.Saved, in.settings.RefreshMinutes, lang);
  t.control(accRole::menuButton, std::string(tr(kSettingsLabels[2], lang)) + ": " + spoken(status),
            kRefreshModeButton, kFieldRefreshMode, {actKind::menu, kMenuRefresh})
      .marks = {mainButton(t, kFieldRefreshMode, kRefreshModeButton, ink::none),
                textMark(status, 22, 445, 223, 12,
                         t.hovered(kFieldRefreshMode) ? ink::button3 : ink::faint, false)};
  footLink(t, kFieldScheduleLink, kScheduleLinkButton, tr(kScheduleLink, lang),
           currentSchedulePage(in.settings.City, in.group), ink::none, 443, 14);
  footLink(t, kFieldRegionLink, kRegionLinkButton, tr(kRegionLink, lang), pageURL(in.settings.City),
           ink::none, 443, 14);
}

}  // namespace

field intervalRow(int j) {
  // Rows are 24 apart and 21 high: row 3 covers 382 to 403 and leaves the line at 405 free, so
  // kIntervalRows cannot grow without moving that line.
  return {18, 310 + 24 * j, 404, 21};
}

// Calls describeTop for each tab, then leaves early on tab 2, which shows no schedule.
void describeMain(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int tab = in.panel.tab;
  describeTop(t);
  if (tab == 2) {
    describeIncidents(t);
    return;
  }
  const snapshot& snap = in.schedule.currentSnapshot;
  // The headline is worked out from the snapshot and the present time, not from the tab's day, so
  // it reads the same on today and tomorrow.
  const headlineText h =
      headline(in.group, snap, in.schedule.fetching, in.schedule.fetchFailed, in.lang, in.now);
  const ink kind = kindInk(h.kind);
  t.text(h.label + ". " + h.title + ". " + h.detail, kHeadlineCard).marks = {
      cardMark(kHeadlineCard, true), boxMark({30, 127, 4, 83}, 4, kind),
      textMark(h.label, kHeadlineLabelSpot, kind, true),
      textMark(h.title, kHeadlineTitleSpot, ink::text, true),
      textMark(h.detail, kHeadlineDetailSpot, ink::subtext, false)};
  // The battery line is optional; what follows has fixed positions and keeps its place without it.
  if (in.battery) describeBattery(t, *in.battery);

  const instant shown = shownDay(in.now, tab);
  const std::vector<slot> slots = slotsFor(shown, snap.Slots);
  describeTimeline(t, shown, slots);
  // describeStrip reads through in.log, so it has to be checked here; tomorrow has no recorded
  // outages to show.
  if (tab == 0 && in.log) describeStrip(t, shown);
  describeIntervals(t, slots);
  describeFooter(t);
}

}  // namespace kestro
