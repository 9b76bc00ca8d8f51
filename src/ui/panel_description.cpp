#include "panel_description.hpp"

#include "group_picker.hpp"

namespace kestro {

std::vector<panelElement> describePanel(const panelInputs& in) {
  panelBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::groups:
      describeGroups(t);
      break;
    default:
      break;
  }
  return t.take();
}

}  // namespace kestro
