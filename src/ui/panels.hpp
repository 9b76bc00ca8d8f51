#pragma once
// Which panel covers the widget: the main panel (on one of its three tabs),
// the power log's week view, the settings panel, the theme picker over it,
// or the group picker. Paint, keys, clicks, hover and the screen reader's
// tree all ask this one rule.

#include <vector>

#include "display.hpp"

namespace kestro {

enum class panelKind { main, settings, themes, groups, week };

struct shownPanel {
  panelKind kind = panelKind::main;
  int tab = 0;  // of the main panel: 0 today, 1 tomorrow, 2 other outages
  friend bool operator==(const shownPanel&, const shownPanel&) = default;
};

// The group picker covers everything, the theme picker only the settings
// panel it was opened from; the week view of the power log lies under both.
shownPanel topPanel(bool groupPickerOpen, bool settingsOpen, bool themePanelOpen, int selectedTab,
                    bool weekOpen);

// The panels on show, bottom to top: the main panel on its tab, then the
// panels opened over it. Each keeps its own keyboard focus and the element
// under the mouse (ids of its description), so that Back returns to where
// the user was. Everything that opens or closes a panel, or shows the
// widget on a tab, goes through here.
class panelStack {
 public:
  // No focus and no hover.
  static constexpr int kNone = -1000;

  struct layer {
    panelKind kind = panelKind::main;
    int focus = kNone;
    int hover = kNone;
    friend bool operator==(const layer&, const layer&) = default;
  };

  shownPanel shown() const { return {layers_.back().kind, tab_}; }
  int tab() const { return tab_; }
  layer& top() { return layers_.back(); }
  const layer& top() const { return layers_.back(); }
  bool isOpen(panelKind kind) const;
  const std::vector<layer>& layers() const { return layers_; }

  // The main panel on `tab` (0 today, 1 tomorrow, 2 other outages), every
  // covering panel closed.
  void showTab(int tab);
  // Opens `kind` with `focus`, over the panels it belongs over: the week
  // view over the main panel alone, the settings over the main panel or the
  // week view, the theme picker over the settings only (elsewhere nothing
  // opens), the group picker over anything. The main panel only shows its tab.
  void open(panelKind kind, int focus = kNone);
  // Closes the panel on top; false when that is the main panel.
  bool back();
  // Closes `kind` and whatever lies over it.
  void close(panelKind kind);
  // Forgets every layer's hover: the mouse left the widget.
  void clearHover();

 private:
  int tab_ = 0;
  std::vector<layer> layers_{layer{}};
};

// The back and close buttons of a covering panel (the settings panel's own
// pair, else the group picker's); empty fields for the main panel.
field panelBack(panelKind kind);
field panelClose(panelKind kind);

}  // namespace kestro
