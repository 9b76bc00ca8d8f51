#pragma once
// The main panel: the place and its group, the today, tomorrow and other
// outages tabs, the headline, the timeline with its intervals and the
// footer, described as one element list.

#include "display.hpp"

namespace kestro {

class panelBuilder;

// Main-panel field ids: the ids of its elements for focus and hover.
enum mainFieldId : int {
  kFieldNone = 0,
  kFieldSettlement = 1,
  kFieldGroup = 2,
  kFieldSettings = 3,
  kFieldClose = 4,
  kFieldToday = 5,
  kFieldTomorrow = 6,
  kFieldIncidents = 7,
  kFieldRefresh = 8,
  kFieldRefreshMode = 9,
  kFieldScheduleLink = 10,
  kFieldRegionLink = 11,
  kFieldIncidentsLeft = 12,
  kFieldIncidentsRight = 13,
  kFieldBack = 14,    // the back button of a sub-panel
  kFieldNotice = 50,  // notice card i is 50 + i
};

// Where the main panel draws what is not a control.
inline constexpr textSpot kBrandSpot{67, 16, 205, 25};
inline constexpr field kHeadlineCard{18, 111, 404, 117};
inline constexpr textSpot kHeadlineLabelSpot{45, 127, 350, 12};
inline constexpr textSpot kHeadlineTitleSpot{44, 149, 360, 33};
inline constexpr textSpot kHeadlineDetailSpot{45, 196, 365, 13};
inline constexpr field kTimelineBar{18, 263, 404, 15};
// Interval rows under the timeline; a line replaces the rows past the fourth.
inline constexpr int kIntervalRows = 4;
field intervalRow(int j);
inline constexpr textSpot kMoreIntervalsSpot{27, 405, 386, 12};
inline constexpr textSpot kNoSlotsTitleSpot{18, 329, 404, 16};
inline constexpr textSpot kNoSlotsDetailSpot{18, 355, 404, 13};
// The incidents view: its heading lines, the card shown when there is no
// report, and the line that says when the page was read.
inline constexpr textSpot kIncidentHeadingSpot{18, 110, 404, 18};
inline constexpr textSpot kIncidentSubheadingSpot{18, 135, 404, 12};
inline constexpr textSpot kIncidentHintSpot{18, 155, 404, 12};
inline constexpr field kNoIncidentCard{18, 176, 404, 98};
inline constexpr textSpot kNoIncidentTitleSpot{33, 192, 370, 18};
inline constexpr field kNoIncidentNote{33, 225, 370, 30};
inline constexpr textSpot kIncidentCheckedSpot{18, 415, 404, 11};

void describeMain(panelBuilder& t);

}  // namespace kestro
