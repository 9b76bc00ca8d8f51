#pragma once
// The widget window's private messages, every number in this one place so
// that no two share one. A second start of the program posts `show` to the
// first, which may be an older or newer version: that number never changes.

namespace kestro {

enum class windowMessage : unsigned {
  tray = 0x8001,               // the tray icon's callback
  scheduleDownload = 0x8002,   // a calendar download's record waits
  show = 0x8003,               // a second start asks the first to show the widget
  incidentsDownload = 0x8004,  // a region page download's record waits
  onlineDownload = 0x8005,     // a release feed or package download's record waits
  // An accessible element's default action, posted so that a menu it opens
  // does not hold the screen reader's call; wParam and lParam are the design
  // point to click.
  accessibleClick = 0x8010,
};

// The number a window procedure sees, usable as a case label.
constexpr unsigned messageId(windowMessage message) {
  return static_cast<unsigned>(message);
}

}  // namespace kestro
