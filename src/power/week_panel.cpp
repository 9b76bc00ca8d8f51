/*
 * Builds the week view's texts, bars and button in a panelBuilder, from the inputs' log, time and
 * language. describeWeek pairs the log's events into outages, turns these and the kept schedule
 * into rows, and hands each row to describeRow; describeKey then explains the tracks once below
 * them. It keeps no state of its own, so each call works the view out afresh from the inputs.
 */
#include "week_panel.hpp"

#include <string>
#include <vector>

#include "headline.hpp"
#include "panel_elements.hpp"
#include "power_log.hpp"
#include "power_marks.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

constexpr triple kWeekList{"Дни", "Дні", "Days"};
constexpr triple kScheduledKey{"по графику", "за графіком", "scheduled"};
constexpr triple kActualKey{"было (бледно — примерно)", "було (блідо — приблизно)",
                            "actual (faded: approximate)"};
constexpr textSpot kWeekTitleSpot{68, 15, 300, 24};
constexpr textSpot kWeekSubtitleSpot{69, 45, 350, 11};
// The tracks of a row: the schedule's above, the PC's below.
constexpr int kTrackHeight = 7, kScheduledTop = 2, kActualTop = 12;

// Where t lies on a row's track, the timeline scaled to the week's width.
int weekX(instant t, instant dayStart) {
  // The same scaling as in outagePartMarks, so a scheduled and an actual outage at the same hours
  // line up. Multiplying before the integer division keeps the precision.
  return kWeekScaleX + timelineX(t, dayStart) * kWeekScaleW / kTimelineWidth;
}

// `i` is the row's place from the top, and 0 means today because weekRows puts today first. The
// item's name joins label and summary, so the row can be read without its bars.
void describeRow(panelBuilder& t, const weekRow& row, int i) {
  const int lang = t.in().lang;
  const field f = weekRowField(i);
  const std::string summary = weekRowSummary(row, lang);
  std::vector<mark>& marks = t.item(row.label + ": " + summary, f).marks;
  // Today's label stands out.
  marks.push_back(
      textMark(row.label, f.x, f.y + 1, 70, 11, i == 0 ? ink::accent : ink::text, true));

  const int scheduledY = f.y + kScheduledTop;
  marks.push_back(
      trackMark({kWeekScaleX, scheduledY, kWeekScaleW, kTrackHeight}, 3, ink::selectedFill));
  for (const slot& each : row.scheduled) {
    const int a = weekX(each.Start, row.dayStart);
    const int b = weekX(each.End, row.dayStart);
    // A slot that scales to no width is left out, while outagePartMarks widens a short actual
    // outage to 2 units.
    if (b > a) marks.push_back(outageMark({a, scheduledY, b - a, kTrackHeight}, 3, each.Possible));
  }

  const int actualY = f.y + kActualTop;
  marks.push_back(trackMark({kWeekScaleX, actualY, kWeekScaleW, kTrackHeight}, 3, ink::card));
  for (const outagePart& part : row.actual) {
    for (mark& m : outagePartMarks(part, row.dayStart, kWeekScaleX, kWeekScaleW, actualY,
                                   kTrackHeight, ink::accent)) {
      marks.push_back(std::move(m));
    }
  }
  marks.push_back(textMark(summary, kWeekScaleX, f.y + 22, kWeekScaleW, 10, ink::subtext, false));
}

// The hours under the rows' tracks and what the two tracks' colours mean.
void describeKey(panelBuilder& t) {
  const int lang = t.in().lang;
  std::vector<mark>& marks = t.decoration().marks;
  // The 7 must match the number of rows weekRows gives: 76 + 44 * 7 - 6 = 378, just under the last
  // row, which ends at 374.
  const int y = kWeekRowTop + kWeekRowStep * 7 - 6;
  // This assignment replaces the whole list, so it has to come before the legend's marks are
  // added. The span is 14 short of the track so that "24" starts at 408, before the track's end at
  // 422.
  marks = hourMarks(kWeekScaleX, kWeekScaleW - 14, y, 10, ink::faint);
  marks.push_back(boxMark({kWeekScaleX, y + 20, 14, 6}, 2, ink::outage));
  marks.push_back(
      textMark(tr(kScheduledKey, lang), kWeekScaleX + 18, y + 16, 90, 10, ink::subtext, false));
  marks.push_back(boxMark({kWeekScaleX + 120, y + 20, 14, 6}, 2, ink::accent));
  // Laid over the left end of the accent swatch, as outagePartMarks lays a fade over an inexact
  // end.
  mark approximate = boxMark({kWeekScaleX + 120, y + 20, 4, 6}, 0, ink::accent);
  approximate.faded = true;
  marks.push_back(approximate);
  marks.push_back(
      textMark(tr(kActualKey, lang), kWeekScaleX + 138, y + 16, 210, 10, ink::subtext, false));
}

}  // namespace

void describeWeek(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  describeNav(t);
  const std::string_view title = tr(kWeekTitle, lang);
  t.text(title, kWeekTitleSpot.area()).marks = {textMark(title, kWeekTitleSpot, ink::text, true)};
  const std::string_view subtitle = tr(kWeekSubtitle, lang);
  t.text(subtitle, kWeekSubtitleSpot.area()).marks = {
      textMark(subtitle, kWeekSubtitleSpot, ink::subtext, false)};

  // A named local, so that the reference below stays valid to the end of the function when there
  // is no log.
  const powerLog none;
  const powerLog& log = in.log ? *in.log : none;
  // Both calls take the same in.now, so an ongoing outage ends at the very moment the rows are cut
  // to.
  const std::vector<weekRow> rows = weekRows(log, powerOutages(log.Events, in.now), in.now, lang);
  const int count = static_cast<int>(rows.size());
  // The list's area runs from the first row to the last; without rows, count - 1 would point above
  // the first.
  if (count > 0) t.list(tr(kWeekList, lang), spanOf(weekRowField(0), weekRowField(count - 1)));
  for (int i = 0; i < count; ++i) describeRow(t, rows[static_cast<std::size_t>(i)], i);
  describeKey(t);

  const std::string_view csv = tr(kWeekCsvLabel, lang);
  const field& f = kWeekCsvButton;
  // The hover and focus ring lookups below use the same id as the control, or the button would not
  // show its own state.
  t.control(accRole::pushButton, std::string(csv), f, kWeekCsvId,
            {actKind::command, commandId(menuAction::powerCsv)})
      .marks = {buttonMark(f, 12, ink::card, t.hovered(kWeekCsvId), t.ringed(kWeekCsvId)),
                textMark(csv, f.x, f.y + 6, f.w, 12, ink::button3, true, textAlign::centre)};
}

}  // namespace kestro
