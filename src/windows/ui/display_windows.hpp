#pragma once
// The widget window's size, place and shape on its monitor: the client size
// all drawing scales to, the DPI, the work area, and the rounded region.

#include <windows.h>

#include "display.hpp"

namespace kestro::win {

struct geometry {
  clientArea client;
  bool placingWidget = false;  // placeWidget is running; its own DPI change is ignored
  int shapedWidth = 0;         // the client size the window region was last made for
  int shapedHeight = 0;
  // The desktop window manager rounds the window's corners (Windows 11): no
  // region, and the panel paints no corners of its own.
  bool systemCorners = false;
  bool systemCornersAsked = false;
};

// Takes the client size from the window; an empty or unreadable one keeps the last.
void readClient(HWND window, geometry& g);
// The window's DPI; 96 where Windows cannot tell (before Windows 10 1607).
int widgetDPI(HWND window);
// The monitor's work area; 900 × 700 at the origin when it cannot be read.
pixelRect workArea(HMONITOR monitor);
// Sizes the window for its monitor and puts it 12 pixels inside the bottom-right
// corner of `work`. `moveFirst` moves it onto the target monitor before the DPI is read.
void placeWidget(HWND window, geometry& g, const pixelRect& work, bool moveFirst);
// Has Windows 11 round the window's corners, anti-aliased against the
// desktop; elsewhere gives the window its rounded region when the client size
// changed.
void shapeWidget(HWND window, geometry& g);

}  // namespace kestro::win
