#include "settings_elements.hpp"

#include <algorithm>
#include <vector>

#include "hover.hpp"
#include "notices.hpp"
#include "panel_elements.hpp"
#include "settings_panel.hpp"
#include "tray.hpp"

namespace kestro {

namespace {

// The group and the theme open a panel of their own; the switches and the
// export act at once, as their items in the tray menu do; the rest open a menu.
panelAction settingsAction(int i) {
  static constexpr int kMenus[] = {kMenuPlaces, kMenuPlaces,   kMenuRefresh, kMenuReminders,
                                   kMenuPlaces, kMenuLanguage, kMenuStartup, kMenuUpdate,
                                   kMenuPlaces, kMenuReminders};
  switch (i) {
    case 1:
      return {actKind::open, static_cast<int>(panelKind::groups)};
    case 4:
      return {actKind::open, static_cast<int>(panelKind::themes)};
    case 8: {
      const std::vector<noticeSwitch> switches = noticeSwitches();
      const auto change = std::ranges::find(switches, &prefs::ChangeNotices, &noticeSwitch::on);
      return {actKind::command,
              commandId(menuAction::noticeSwitch, static_cast<int>(change - switches.begin()))};
    }
    case 10:
      return {actKind::command, commandId(menuAction::powerRecord)};
    case 11:
      return {actKind::command, commandId(menuAction::powerCsv)};
    default:
      return {actKind::menu, kMenus[i]};
  }
}

accRole settingsRole(int i) {
  const panelAction a = settingsAction(i);
  return a.kind == actKind::menu ? accRole::menuButton : accRole::pushButton;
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

  // The fields out of view stay in the list, without a place or a drawing,
  // for Tab and the arrows to reach them, which scrolls them in; the screen
  // reader, like the eye, finds only those in view.
  const int scroll = settingsScrolled(in.scroll, 0);
  const auto values = settingValues(in.settings, in.group, in.startup);
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    const auto row = static_cast<std::size_t>(i);
    const field f = settingsField(i, scroll);
    const bool shown = f.w > 0;
    if (i % 2 == 0) {
      const int j = i / 2;
      const std::string_view heading = tr(kSettingsCards[static_cast<std::size_t>(j)], lang);
      if (shown) {
        t.text(heading, settingsCardHeading(j, scroll).area()).marks = {
            cardMark(settingsCard(j, scroll), true),
            textMark(heading, settingsCardHeading(j, scroll), ink::accent, true)};
      }
    }
    panelElement& e = t.control(
        settingsRole(i), std::string(tr(kSettingsLabels[row], lang)) + ": " + spoken(values[row]),
        f, i, settingsAction(i));
    if (!shown) {
      e.role = accRole::none;
      continue;
    }
    // The update field stands apart: updates and rollback are not settings.
    e.marks = {
        buttonMark(f, 11, i == 7 ? ink::selectedFill : ink::background, t.hovered(i), t.ringed(i)),
        textMark(tr(kSettingsLabels[row], lang), f.x + 9, f.y + 4, 158, 13, ink::button1, true),
        textMark(values[row], f.x + 9, f.y + 23, 158, 12, ink::button2, false),
        textMark("›", f.x + 167, f.y + 11, 14, 16, ink::button3, true, textAlign::centre),
    };
  }
  // The bar that shows there is more shows once the panel is in use, so the
  // panel at rest looks as it always has.
  const bool inUse = scroll > 0 || (in.focus >= 0 && in.focus < kSettingsFieldCount) ||
                     (in.hover >= 0 && in.hover < kSettingsFieldCount);
  if (inUse) t.decoration().marks = {boxMark(settingsScrollThumb(scroll), 2, ink::faint)};
  const std::string footer =
      settingsFooter(in.schedule.currentSnapshot.Saved, in.schedule.fetchFailed, in.now, lang);
  t.text(footer, kSettingsFooterSpot.area()).marks = {
      textMark(footer, kSettingsFooterSpot, ink::subtext, false)};
}

}  // namespace kestro
