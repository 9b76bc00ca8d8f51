#include "panel_description.hpp"

#include "group_picker.hpp"
#include "week_panel.hpp"

namespace kestro {

std::vector<panelElement> describePanel(const panelInputs& in) {
  panelBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::groups:
      describeGroups(t);
      break;
    case panelKind::week:
      describeWeek(t);
      break;
    default:
      break;
  }
  return t.take();
}

}  // namespace kestro
