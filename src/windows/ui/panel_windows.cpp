/*
 * Builds the panel on show from the shell's state, once for drawing and once for screen readers.
 * describedPanel and accessiblePanel both go through withInputs, so the two get their inputs the
 * same way and differ only in the function that consumes them. The caller passes the time.
 */
#include "panel_windows.hpp"

#include <optional>

#include "accessible.hpp"
#include "main_panel.hpp"
#include "panel_description.hpp"
#include "power_windows.hpp"

namespace kestro::win {

namespace {

// Gathers the inputs and hands them to `use` at once. The battery pointer refers to a local here,
// and is null when there is no battery view, so `use` must not keep the inputs after it returns.
template <typename Use>
auto withInputs(const shell& s, instant now, Use use) {
  const shownPanel panel = shownOf(s);
  const std::optional<batteryView> battery = batteryNow(s, now);
  const panelInputs in{
      .panel = panel,
      .lang = s.app.lang(),
      .now = now,
      .settings = s.app.appPrefs,
      .group = s.app.currentQueue,
      .schedule = s.app.schedule,
      .incidents = s.app.incidents,
      .startup = s.startup,
      .focus = shownFocus(s, panel.kind),
      .hover = shownHover(s, panel.kind),
      .scroll = s.settingsScroll,
      .focusCues = s.focusCues,
      .highContrast = s.theme.highContrast,
      .battery = battery ? &*battery : nullptr,
      .batteryPercent = s.app.power.status.percent,
      .log = &s.app.power.log,
  };
  return use(in);
}

}  // namespace

int shownFocus(const shell& s, panelKind kind) {
  switch (kind) {
    case panelKind::main:
      return s.mainFocus;
    case panelKind::settings:
      return s.settingsFocus;
    case panelKind::themes:
      return s.themeFocus;
    case panelKind::groups:
      return s.groupFocus;
    case panelKind::week:
      return s.weekFocus;
  }
  return kNoId;
}

// On panels other than main, the back and close buttons come before the panel's own hover, so a
// stale field index cannot win while the mouse is on either.
int shownHover(const shell& s, panelKind kind) {
  if (kind == panelKind::main) return s.mainHover;
  if (s.navHover == kFieldBack) return kBackId;
  if (s.navHover == kFieldClose) return kCloseId;
  switch (kind) {
    case panelKind::settings:
      return s.settingsHover;
    case panelKind::themes:
      return s.themeHover;
    case panelKind::groups:
      return s.groupHover;
    case panelKind::week:
      return s.weekHover;
    case panelKind::main:
      break;
  }
  return kNoId;
}

std::vector<panelElement> describedPanel(const shell& s, instant now) {
  return withInputs(s, now, [](const panelInputs& in) { return describePanel(in); });
}

std::vector<panelElement> accessiblePanel(const shell& s, instant now) {
  return withInputs(s, now, [](const panelInputs& in) { return accessibleTree(in); });
}

}  // namespace kestro::win
