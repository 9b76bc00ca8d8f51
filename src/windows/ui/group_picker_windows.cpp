#include "group_picker_windows.hpp"

#include <cstdint>
#include <string>

#include "hover_windows.hpp"
#include "locations_windows.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

void openGroupPicker(shell& s) {
  s.groupPickerOpen = true;
  s.groupFocus = groupIndex(s.app.currentQueue);
  s.groupHover = -1;
  s.navHover = 0;
  redrawSettings(s);
}

void closeGroupPicker(shell& s) {
  s.groupPickerOpen = false;
  s.groupHover = -1;
  s.navHover = 0;
}

void activateGroup(shell& s, int i) {
  if (i >= 0 && i < kGroupCount) {
    closeGroupPicker(s);
    redrawSettings(s);
    changeQueue(s, groupList[static_cast<std::size_t>(i)]);
  } else if (i == kGroupLink) {
    openURL(s, groupLinkPage(s.app.appPrefs.City));
  }
}

void paintGroupPicker(shell& s, canvas& c) {
  const palette& p = s.theme.activePalette;
  const int lang = s.app.lang();
  const std::string& current = s.app.currentQueue;

  paintPanelNav(c, p, s.navHover);
  c.txt(tr(kGroupPickerTitle, lang), kGroupPickerTitleSpot, p.text, true);
  c.txt(tr(kGroupPickerSubtitle, lang), kGroupPickerSubtitleSpot, p.subtext, false);

  styledCard(c, 18, 73, 404, 53, s.theme.activeStyle, p, s.theme.surfaceColor, true);
  c.box(28, 82, 3, 35, 3, p.accent);
  c.txt(name(city(s.app.appPrefs.City), lang), kGroupPickerPlaceSpot, p.text, true);
  c.txt(tr(kGroupPickerHint, lang), kGroupPickerHintSpot, p.subtext, false);
  if (!current.empty()) {
    const field badge = kGroupCurrentBadge;
    c.box(badge.x, badge.y, badge.w, badge.h, 10, p.selectedFill);
    c.txt(std::string(tr(kGroupCurrent, lang)) + current, 315, 83, 93, 11, p.good, true, kCentre);
  }

  for (int i = 0; i < kGroupCount; ++i) {
    const std::string_view group = groupList[static_cast<std::size_t>(i)];
    const field f = groupField(i);
    const int x = 208 * (i % 2), y = 45 * (i / 2);
    const bool selected = group == current;
    const std::uint32_t fill = selected ? p.selectedFill : p.card;
    std::uint32_t mainColor = 0, secondColor = 0;
    if (selected && s.groupHover != i) {
      // The chosen group keeps its own ring; focus shows as a thicker one.
      c.outlined(f, 13, s.groupFocus == i ? 2 : 1, p.good, 12, fill);
      mainColor = p.text;
      secondColor = p.good;
    } else {
      const buttonColors b = panelButton(c, p, f, 13, fill, s.groupHover == i, s.groupFocus == i);
      mainColor = b.first;
      secondColor = b.second;
    }
    c.txt(group, 30 + x, 148 + y, 64, 19, mainColor, true);
    c.txt(tr(selected ? kGroupSelected : kGroupSelect, lang), 93 + x, 153 + y, 107, 12, secondColor,
          selected, kRight);
  }

  const buttonColors link = panelButton(c, p, groupLinkField, 13, p.selectedFill,
                                        s.groupHover == kGroupLink, s.groupFocus == kGroupLink);
  c.txt(tr(groupLinkLabel(s.app.appPrefs.City), lang), 26, 428, 388, 14, link.first, true, kCentre);
}

}  // namespace kestro::win
