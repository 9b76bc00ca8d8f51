/*
 * Lays out the theme picker and describes it to the panel builder. One index runs through
 * everything: themeField turns it into a place in the grid, themes() into a key and label, and the
 * same number goes into the choose action and the preview mark, so cards and themes must keep one
 * order. Nothing is painted here; the elements only collect marks, pushed from the card's
 * background up to its texts.
 */
#include "theme_panel.hpp"

#include "hover.hpp"
#include "panel_elements.hpp"
#include "themes.hpp"

namespace kestro {

// Columns start at x 18 and 226 and rows are 55 apart, which leaves gaps of 12 and 7 between
// cards. Card 5 is in column 1, row 2, so it lies at (226, 200).
field themeField(int i) {
  return {18 + 208 * (i % 2), 90 + 55 * (i / 2), 196, 48};
}

// A margin of 9 above and below the 30 units of preview fills the card's height of 48.
field themePreviewFrame(field card) {
  return {card.x + 9, card.y + 9, 41, 30};
}

field themePreviewCard(field frame) {
  return {frame.x + 6, frame.y + 6, 29, 18};
}

void describeThemes(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  const std::string_view chosen = in.settings.Theme;
  describeNav(t);
  t.text(tr(kThemePickerTitle, lang), kPanelTitleSpot.area()).marks = {
      textMark(tr(kThemePickerTitle, lang), kPanelTitleSpot, ink::text, true)};
  t.text(tr(kThemePickerSubtitle, lang), kThemePickerSubtitleSpot.area()).marks = {
      textMark(tr(kThemePickerSubtitle, lang), kThemePickerSubtitleSpot, ink::subtext, false)};

  t.list(tr(kThemePickerTitle, lang), spanOf(themeField(0), themeField(kThemeCount - 1)));
  for (int i = 0; i < kThemeCount; ++i) {
    const themeEntry& entry = themes()[static_cast<std::size_t>(i)];
    const field f = themeField(i);
    const bool current = entry.key == chosen;
    const bool hovered = t.hovered(i);
    panelElement& e =
        t.control(accRole::listItem, std::string(tr(entry.label, lang)), f, i, {actKind::choose, i},
                  kAccSelectable | (current ? kAccSelected : 0u));
    // A hovered card shows only its hover; otherwise the theme in force keeps
    // its own ring, and focus shows as a thicker one.
    e.marks.push_back(buttonMark(f, 13, ink::card, hovered, false));
    // The chosen theme's colour wins over the focus colour, but the width still follows focus, so
    // a chosen card with focus gets the good colour at width 2.
    if (!hovered) {
      const bool focused = t.focused(i);
      const ink ring = current ? ink::good : focused ? ink::accent : ink::line;
      e.marks.push_back(outlineMark(f, 13, focused ? 2 : 1, ring, 12, ink::card));
    }
    mark preview;
    preview.kind = markKind::custom;
    preview.custom = customDrawing::themePreview;
    preview.index = i;
    preview.at = themePreviewFrame(f);
    preview.radius = 9;
    preview.thickness = 1;
    preview.inner = 8;
    // The "system" card, while it is the one chosen, previews what the widget
    // shows right now rather than what Windows' app mode says.
    preview.lifted = current && entry.key == "system";
    e.marks.push_back(std::move(preview));
    e.marks.push_back(
        textMark(tr(entry.label, lang), f.x + 58, f.y + 6, 133, 13, ink::button1, true));
    if (current) {
      e.marks.push_back(textMark(tr(kThemeSelected, lang), f.x + 58, f.y + 24, 130, 11,
                                 hovered ? ink::button1 : ink::good, true));
    }
  }
  t.decoration().marks = {lineMark(18, 427, 422, 427, ink::line)};
  t.text(tr(kThemePickerFooter, lang), kThemePickerFooterSpot.area()).marks = {
      textMark(tr(kThemePickerFooter, lang), kThemePickerFooterSpot, ink::subtext, false)};
}

}  // namespace kestro
