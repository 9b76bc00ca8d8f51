/*
 * Provides the group picker: a two-column grid of group cards with a link to a web page below it.
 * groupField is the one source of the rectangles; hitGroupField tests points against them and
 * describeGroups draws and announces the controls in them. Focus, hover and hit results share one
 * numbering, in which 0 to kGroupCount − 1 are cards and kGroupLink is the link.
 */
#include "group_picker.hpp"

#include <algorithm>

#include "build_config.hpp"
#include "headline.hpp"
#include "locations.hpp"
#include "panel_elements.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"

namespace kestro {

namespace {

constexpr std::string_view kOperatorRegion = "chernihivska-oblast";

constexpr triple kOperatorLinkLabel{"Проверить подчергу по адресу ↗",
                                    "Перевірити підчергу за адресою ↗",
                                    "Check your group by address ↗"};
constexpr triple kSettlementLinkLabel{"Открыть график населённого пункта ↗",
                                      "Відкрити графік населеного пункту ↗",
                                      "Open local schedule ↗"};

bool operatorRegion(std::string_view cityKey) {
  return city(cityKey).region == kOperatorRegion;
}

}  // namespace

// The match is exact, and a group that is not in groupList gives −1.
int groupIndex(std::string_view group) {
  const auto found = std::ranges::find(groupList, group);
  return found == groupList.end() ? -1 : static_cast<int>(found - groupList.begin());
}

field groupField(int i) {
  // The link is tested before the range check, which gives an empty field, holding no point, for
  // an index that is not a card.
  if (i == kGroupLink) return groupLinkField;
  if (i < 0 || i >= kGroupCount) return {};
  // Card 3 is at x = 18 + 208 = 226 and y = 143 + 45 = 188. The pitch exceeds the card size,
  // leaving gaps 12 units wide and 7 high that belong to no card.
  return {18 + 208 * (i % 2), 143 + 45 * (i / 2), 196, 38};
}

int hitGroupField(int x, int y) {
  for (int i = 0; i < kGroupFieldCount; ++i) {
    if (groupField(i).holds(x, y)) return i;
  }
  return -1;
}

int moveGroup(int focus, int key) {
  // Tab is handled here because its cycle includes the link, whereas moveGrid would wrap after the
  // last card.
  if (key == kKeyTab) return focus < 0 ? 0 : (focus + 1) % kGroupFieldCount;
  // The link sits below the last row and returns to that row's left group.
  constexpr int lastRowStart = kGroupCount - 2;
  if (focus == kGroupLink) return key == kKeyUp ? lastRowStart : focus;
  // Down from either card of the last row goes to the link; moveGrid alone would leave the focus
  // where it is. Taking kGroupCount − 2 as the start of that row relies on an even number of
  // cards.
  if (key == kKeyDown && focus >= lastRowStart && focus < kGroupCount) return kGroupLink;
  return moveGrid(focus, key, kGroupCount);
}

std::string groupLinkPage(std::string_view cityKey) {
  // groupLinkLabel makes the same test, so the wording always matches the page that opens.
  if (operatorRegion(cityKey))
    return "https://" + std::string(build::chernihivOperatorHost) + "/blackouts";
  return pageURL(cityKey);
}

const triple& groupLinkLabel(std::string_view cityKey) {
  return operatorRegion(cityKey) ? kOperatorLinkLabel : kSettlementLinkLabel;
}

// Elements are added in the order a screen reader meets them, so moving a block changes the
// reading order as well as the drawing. Each text is passed once as the element's content and
// again in its marks, which draw it.
void describeGroups(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  describeNav(t);
  t.text(tr(kGroupPickerTitle, lang), kGroupPickerTitleSpot.area()).marks = {
      textMark(tr(kGroupPickerTitle, lang), kGroupPickerTitleSpot, ink::text, true)};
  t.text(tr(kGroupPickerSubtitle, lang), kGroupPickerSubtitleSpot.area()).marks = {
      textMark(tr(kGroupPickerSubtitle, lang), kGroupPickerSubtitleSpot, ink::subtext, false)};

  // The card of the place, with an accent bar on its left.
  t.decoration().marks = {cardMark({18, 73, 404, 53}, true),
                          boxMark({28, 82, 3, 35}, 3, ink::accent)};
  const std::string_view place = name(city(in.settings.City), lang);
  t.text(place, kGroupPickerPlaceSpot.area()).marks = {
      textMark(place, kGroupPickerPlaceSpot, ink::text, true)};
  t.text(tr(kGroupPickerHint, lang), kGroupPickerHintSpot.area()).marks = {
      textMark(tr(kGroupPickerHint, lang), kGroupPickerHintSpot, ink::subtext, false)};
  // With no group chosen yet, the badge is left out altogether.
  if (!in.group.empty()) {
    const std::string current = std::string(tr(kGroupCurrent, lang)) + std::string(in.group);
    t.text(current, kGroupCurrentBadge).marks = {
        boxMark(kGroupCurrentBadge, 10, ink::selectedFill),
        textMark(current, 315, 83, 93, 11, ink::good, true, textAlign::centre)};
  }

  // The list's rectangle runs from the first card to the last and so encloses its items;
  // accessibleHit still finds a card inside it because the card is smaller.
  t.list(tr(kGroupPickerTitle, lang), spanOf(groupField(0), groupField(kGroupCount - 1)));
  for (int i = 0; i < kGroupCount; ++i) {
    const std::string_view group = groupList[static_cast<std::size_t>(i)];
    const field f = groupField(i);
    const bool selected = group == in.group;
    const ink fill = selected ? ink::selectedFill : ink::card;
    // The index i serves as control id and as action argument, the same number that groupField and
    // moveGroup use. Renumbering in one place would separate focus, hover and choice.
    panelElement& e =
        t.control(accRole::listItem, groupButtonLabel(group, lang), f, i, {actKind::choose, i},
                  kAccSelectable | (selected ? kAccSelected : 0u));
    ink first = ink::button1, second = ink::button2;
    // Hover takes precedence over selection: a chosen card under the pointer is drawn as a hovered
    // button with button inks, but keeps its selected fill, label and state.
    if (selected && !t.hovered(i)) {
      // The chosen group keeps its own ring; focus shows as a thicker one.
      e.marks.push_back(outlineMark(f, 13, t.ringed(i) ? 2 : 1, ink::good, 12, fill));
      first = ink::text;
      second = ink::good;
    } else {
      e.marks.push_back(buttonMark(f, 13, fill, t.hovered(i), t.ringed(i)));
    }
    e.marks.push_back(textMark(group, f.x + 12, f.y + 5, 64, 19, first, true));
    // The label is right-aligned in a box from 75 to 182 units into the card, so it ends 14 units
    // short of the card's right edge.
    e.marks.push_back(textMark(tr(selected ? kGroupSelected : kGroupSelect, lang), f.x + 75,
                               f.y + 10, 107, 12, second, selected, textAlign::right));
  }

  const triple& link = groupLinkLabel(in.settings.City);
  // The announced name goes through spoken(), while the drawn label keeps its arrow. Label and
  // page are both looked up from in.settings.City, so they describe the same settlement.
  t.control(accRole::link, spoken(tr(link, lang)), groupLinkField, kGroupLink,
            {actKind::link, 0, groupLinkPage(in.settings.City)})
      .marks = {buttonMark(groupLinkField, 13, ink::selectedFill, t.hovered(kGroupLink),
                           t.ringed(kGroupLink)),
                textMark(tr(link, lang), 26, 428, 388, 14, ink::button1, true, textAlign::centre)};
}

}  // namespace kestro
