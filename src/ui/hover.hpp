#pragma once
// Colour arithmetic of the panels (blending, WCAG luminance and the hover
// colours of buttons) and the main panel's fields with their hit test.

#include <cstdint>

#include "themes.hpp"

namespace kestro {

// `percent` % of b mixed into a, rounded half up per component; bits 24..31 clear.
std::uint32_t blendHover(std::uint32_t a, std::uint32_t b, int percent);
// WCAG 2 relative luminance, 0 for black to 1 for white.
double hoverLuminance(std::uint32_t color);
// WCAG 2 contrast ratio, 1 to 21.
double contrast(std::uint32_t a, std::uint32_t b);

struct hoverPaint {
  std::uint32_t fill = 0, ring = 0, text = 0;
  friend bool operator==(const hoverPaint&, const hoverPaint&) = default;
};
hoverPaint hoverColors(const palette& p);

// Main-panel field ids.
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

// The field's rectangle; an unknown id gives an empty one.
field mainField(int id);
// The main-panel field under design point (x, y) on tab `selectedTab` with
// `noticeCount` incident cards, or 0.
int hitMainHover(int x, int y, int selectedTab, int noticeCount);

// Where the main panel draws what is not a field.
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
// The covering panels' title line.
inline constexpr textSpot kPanelTitleSpot{68, 15, 295, 24};

// Back and close buttons of the group picker (and the hover test of every sub-panel).
inline constexpr field kNavBack{18, 17, 41, 39};
inline constexpr field kNavClose{385, 18, 36, 37};
// The settings panel's and the theme picker's back and close areas.
inline constexpr field kSettingsBack{18, 17, 42, 39};
inline constexpr field kSettingsClose{385, 18, 36, 37};

}  // namespace kestro
