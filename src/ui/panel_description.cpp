/*
 * Picks the one describer that fits the panel kind and hands back the list it built. The builder
 * carries the inputs, so the describers need no other argument; an unmatched kind gives an empty
 * list.
 */
#include "panel_description.hpp"

#include "group_picker.hpp"
#include "main_panel.hpp"
#include "settings_elements.hpp"
#include "theme_panel.hpp"
#include "week_panel.hpp"

namespace kestro {

std::vector<panelElement> describePanel(const panelInputs& in) {
  panelBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::main:
      describeMain(t);
      break;
    case panelKind::settings:
      describeSettings(t);
      break;
    case panelKind::themes:
      describeThemes(t);
      break;
    case panelKind::groups:
      describeGroups(t);
      break;
    case panelKind::week:
      describeWeek(t);
      break;
  }
  return t.take();
}

}  // namespace kestro
