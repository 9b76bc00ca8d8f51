#include "panels.hpp"

#include "hover.hpp"

namespace kestro {

shownPanel topPanel(bool groupPickerOpen, bool settingsOpen, bool themePanelOpen, int selectedTab,
                    bool weekOpen) {
  if (groupPickerOpen) return {panelKind::groups, selectedTab};
  if (settingsOpen) return {themePanelOpen ? panelKind::themes : panelKind::settings, selectedTab};
  if (weekOpen) return {panelKind::week, selectedTab};
  return {panelKind::main, selectedTab};
}

field panelBack(panelKind kind) {
  switch (kind) {
    case panelKind::main:
      return {};
    case panelKind::settings:
    case panelKind::themes:
      return kSettingsBack;
    default:
      return kNavBack;
  }
}

field panelClose(panelKind kind) {
  // Every covering panel has its close button in the same place.
  static_assert(kSettingsClose == kNavClose);
  return kind == panelKind::main ? field{} : kNavClose;
}

}  // namespace kestro
