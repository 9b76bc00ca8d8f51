#pragma once
// Which panel covers the widget: the main panel (on one of its three tabs),
// the power log's week view, the settings panel, the theme picker over it,
// or the group picker. Paint, keys, clicks, hover and the screen reader's
// tree all ask this one rule.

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

// The back and close buttons of a covering panel (the settings panel's own
// pair, else the group picker's); empty fields for the main panel.
field panelBack(panelKind kind);
field panelClose(panelKind kind);

}  // namespace kestro
