#include "panel_description.hpp"

#include "group_picker.hpp"
#include "main_panel.hpp"

namespace kestro {

std::vector<panelElement> describePanel(const panelInputs& in) {
  panelBuilder t(in);
  switch (in.panel.kind) {
    case panelKind::main:
      describeMain(t);
      break;
    case panelKind::groups:
      describeGroups(t);
      break;
    default:
      break;
  }
  return t.take();
}

}  // namespace kestro
