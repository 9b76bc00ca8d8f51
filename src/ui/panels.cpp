/*
 * Keeps the stack of open panels and answers which one is shown and where its back and close
 * buttons lie. Layer 0 is the main panel: showTab and open cut down to it, back refuses to pop it
 * and close ignores it, so top() and shown() have a layer to read. topPanel reaches its answer
 * from plain flags, without the stack.
 */
#include "panels.hpp"

#include <algorithm>

#include "hover.hpp"

namespace kestro {

shownPanel topPanel(bool groupPickerOpen, bool settingsOpen, bool themePanelOpen, int selectedTab,
                    bool weekOpen) {
  if (groupPickerOpen) return {panelKind::groups, selectedTab};
  if (settingsOpen) return {themePanelOpen ? panelKind::themes : panelKind::settings, selectedTab};
  if (weekOpen) return {panelKind::week, selectedTab};
  return {panelKind::main, selectedTab};
}

bool panelStack::isOpen(panelKind kind) const {
  return std::ranges::any_of(layers_, [kind](const layer& l) { return l.kind == kind; });
}

void panelStack::showTab(int tab) {
  tab_ = std::clamp(tab, 0, 2);
  // Shrinking keeps the bottom layer itself, so the main panel's focus and hover survive a change
  // of tab.
  layers_.resize(1);
}

void panelStack::open(panelKind kind, int focus) {
  switch (kind) {
    case panelKind::main:
      layers_.resize(1);
      return;
    case panelKind::week:
      layers_.resize(1);
      break;
    case panelKind::settings:
      // Dropping the settings takes the theme picker with them; the second call removes a group
      // picker lying straight on the main panel or the week view. A week view below stays, so Back
      // returns to it.
      close(panelKind::settings);
      close(panelKind::groups);
      break;
    case panelKind::themes:
      if (top().kind != panelKind::settings) return;
      break;
    case panelKind::groups:
      close(panelKind::groups);
      break;
  }
  layers_.push_back({kind, focus, kNone});
}

bool panelStack::back() {
  if (layers_.size() == 1) return false;
  layers_.pop_back();
  return true;
}

void panelStack::close(panelKind kind) {
  if (kind == panelKind::main) return;
  const auto at = std::ranges::find(layers_, kind, &layer::kind);
  // With main, week, settings and themes open, closing settings leaves main and week.
  if (at != layers_.end()) layers_.erase(at, layers_.end());
}

void panelStack::clearHover() {
  for (layer& l : layers_) l.hover = kNone;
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
