#include "settings_elements.hpp"

#include "hover.hpp"
#include "panel_elements.hpp"
#include "settings_panel.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

// The group and the theme open a panel of their own; the rest a menu.
panelAction settingsAction(int i) {
  static constexpr int kMenus[kSettingsFieldCount] = {kMenuPlaces,    kMenuPlaces, kMenuRefresh,
                                                      kMenuReminders, kMenuPlaces, kMenuLanguage,
                                                      kMenuStartup,   kMenuUpdate};
  if (i == 1) return {actKind::open, static_cast<int>(panelKind::groups)};
  if (i == 4) return {actKind::open, static_cast<int>(panelKind::themes)};
  return {actKind::menu, kMenus[i]};
}

}  // namespace

void describeSettings(panelBuilder& t) {
  const panelInputs& in = t.in();
  const int lang = in.lang;
  describeNav(t);
  t.text(tr(kSettingsTitle, lang), kPanelTitleSpot.area()).marks = {
      textMark(tr(kSettingsTitle, lang), kPanelTitleSpot, ink::text, true)};
  t.text(settingsSubtitle(lang), kSettingsSubtitleSpot.area()).marks = {
      textMark(settingsSubtitle(lang), kSettingsSubtitleSpot, ink::subtext, true)};

  const auto values = settingValues(in.settings, in.group, in.startup);
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    const auto row = static_cast<std::size_t>(i);
    if (i % 2 == 0) {
      const int j = i / 2;
      const std::string_view heading = tr(kSettingsCards[static_cast<std::size_t>(j)], lang);
      t.text(heading, settingsCardHeading(j).area()).marks = {
          cardMark(settingsCard(j), true),
          textMark(heading, settingsCardHeading(j), ink::accent, true)};
    }
    const field f = settingsField(i);
    const accRole role = i == 1 || i == 4 ? accRole::pushButton : accRole::menuButton;
    panelElement& e =
        t.control(role, std::string(tr(kSettingsLabels[row], lang)) + ": " + spoken(values[row]), f,
                  i, settingsAction(i));
    // The last field stands apart: updates and rollback are not settings.
    e.marks = {
        buttonMark(f, 11, i == 7 ? ink::selectedFill : ink::background, t.hovered(i), t.ringed(i)),
        textMark(tr(kSettingsLabels[row], lang), f.x + 9, f.y + 4, 158, 13, ink::button1, true),
        textMark(values[row], f.x + 9, f.y + 23, 158, 12, ink::button2, false),
        textMark("›", f.x + 167, f.y + 11, 14, 16, ink::button3, true, textAlign::centre),
    };
  }
  const std::string footer =
      settingsFooter(in.schedule.currentSnapshot.Saved, in.schedule.fetchFailed, in.now, lang);
  t.text(footer, kSettingsFooterSpot.area()).marks = {
      textMark(footer, kSettingsFooterSpot, ink::subtext, false)};
}

}  // namespace kestro
