#pragma once
// The settings panel as its element list (settings_panel holds its texts,
// values and grid; panel_elements needs those, so the list lives apart).

namespace kestro {

class panelBuilder;
// The panel: back and close, its title, the cards of fields and the line
// under them.
void describeSettings(panelBuilder& t);

}  // namespace kestro
