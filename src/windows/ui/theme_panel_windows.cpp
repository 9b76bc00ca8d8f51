#include "theme_panel_windows.hpp"

#include "hover_windows.hpp"
#include "settings.hpp"
#include "startup_windows.hpp"
#include "theme_style_windows.hpp"
#include "themes.hpp"

namespace kestro::win {

void openThemePanel(shell& s) {
  s.themePanelOpen = true;
  s.themeFocus = themeIndex(s.app.appPrefs.Theme);
  s.themeHover = -1;
  redrawSettings(s);
}

void closeThemePanel(shell& s) {
  s.themePanelOpen = false;
  s.themeHover = -1;
}

void pickTheme(shell& s, int i) {
  if (i < 0 || i >= kThemeCount) return;
  const std::string_view key = themes()[static_cast<std::size_t>(i)].key;
  s.app.appPrefs.Theme = key;
  s.themeFocus = i;
  savePrefs(s.app.appPrefs);
  applyTheme(s.theme, key);
  invalidate(s);
}

void paintThemePicker(shell& s, canvas& c) {
  const palette& p = s.theme.activePalette;
  const int lang = s.app.lang();
  const std::string_view chosen = s.app.appPrefs.Theme;
  paintPanelNav(c, p, s.navHover);
  c.txt(tr(kThemePickerTitle, lang), kPanelTitleSpot, p.text, true);
  c.txt(tr(kThemePickerSubtitle, lang), kThemePickerSubtitleSpot, p.subtext, false);

  // The "system" card previews what the widget shows right now.
  const bool light = chosen == "system" ? p == themePalette("light", false) : systemLight();
  for (int i = 0; i < kThemeCount; ++i) {
    const themeEntry& entry = themes()[static_cast<std::size_t>(i)];
    const field f = themeField(i);
    const bool current = entry.key == chosen;
    const bool hovered = s.themeHover == i;
    const std::uint32_t label = panelButton(c, p, f, 13, p.card, hovered, false).first;
    if (!hovered) {
      const bool focused = i == s.themeFocus;
      const std::uint32_t ring = current ? p.good : focused ? p.accent : p.line;
      c.outlined(f, 13, focused ? 2 : 1, ring, 12, p.card);
    }
    const palette& tp = themePalette(entry.key, light);
    const themeStyle ts = styleOf(entry.key);
    c.outlined({f.x + 9, f.y + 9, 41, 30}, 9, 1, tp.line, 8, tp.background);
    styledCard(c, f.x + 15, f.y + 15, 29, 18, ts, tp, styleSurface(ts, tp), false);
    c.txt(tr(entry.label, lang), f.x + 58, f.y + 6, 133, 13, label, true);
    if (current) {
      c.txt(tr(kThemeSelected, lang), f.x + 58, f.y + 24, 130, 11, hovered ? label : p.good, true);
    }
  }
  c.ln(18, 427, 422, 427, p.line);
  c.txt(tr(kThemePickerFooter, lang), kThemePickerFooterSpot, p.subtext, false);
}

}  // namespace kestro::win
