#pragma once
// The power log's week view, a panel covering the main one: the last seven
// days, each with what the schedule said and what the PC saw on two tracks
// and a summary line, the hours and the legend under them, and the CSV
// export.

namespace kestro {

// The CSV button, the view's one control that takes the focus.
inline constexpr int kWeekCsvId = 0;

class panelBuilder;
// The view of the inputs' log (an empty log when there is none).
void describeWeek(panelBuilder& t);

}  // namespace kestro
