#pragma once
// The widget's geometry: every panel is laid out in one design space of
// 440 × 475 units, drawn scaled onto the client area and hit-tested after
// mapping mouse pixels back. Pure arithmetic; the Win32 side lives in
// display_windows.

#include <cstdint>

namespace kestro {

inline constexpr int kDesignWidth = 440;
inline constexpr int kDesignHeight = 475;

// A field in design units; it holds (px, py) when x ≤ px < x + w and y ≤ py < y + h.
struct field {
  int x = 0, y = 0, w = 0, h = 0;
  bool holds(int px, int py) const { return x <= px && px < x + w && y <= py && py < y + h; }
  friend bool operator==(const field&, const field&) = default;
};

// A line of text drawn from (x, y) in a box `w` wide at font size `size`;
// its box reaches `size` + 10 units down.
struct textSpot {
  int x = 0, y = 0, w = 0, size = 0;
  field area() const { return {x, y, w, size + 10}; }
};

struct pixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const pixelSize&, const pixelSize&) = default;
};

struct pixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const pixelRect&, const pixelRect&) = default;
};

// The window size for a monitor: the design size enlarged by 10 % and scaled
// by dpi/96 (dpi outside 72..480 reads as 96), then shrunk with its aspect
// kept to fit the work area less a 12-pixel margin on each side. Never below 1 × 1.
pixelSize widgetDimensions(int dpi, int workWidth, int workHeight);

// value × size / base, rounded half away from zero. `base` must not be 0.
int scalePixel(int value, int size, int base);

// The corner ellipse of the window region: 46 design units scaled to the client.
pixelSize windowCurve(int width, int height);

// The design coordinate of a pixel's centre, rounded down; a negative pixel
// gives −1, which lies outside every field.
int cursorLogical(int pixel, int size, int base);

// The pixel position packed into a mouse message's lParam: two signed 16-bit halves.
struct pixelPoint {
  int x = 0;
  int y = 0;
};
pixelPoint pointerPixel(std::int64_t lParam);

// The client area's pixel size and the conversions that follow from it. The
// design size until the window reports its own, so the conversions are the
// identity before the window exists.
struct clientArea {
  int width = kDesignWidth;
  int height = kDesignHeight;

  int px(int v) const { return scalePixel(v, width, kDesignWidth); }
  int py(int v) const { return scalePixel(v, height, kDesignHeight); }
  // The pixel height of a font of design size `size`, rounded down from the
  // smaller of the two scales: text never outgrows the boxes drawn around it.
  int fontPixels(int size) const;
  // A border or line `units` thick in whole pixels, one figure for all four
  // edges; never thinner than a pixel.
  int borderPixels(int units) const;
  pixelRect textRect(int left, int top, int right, int bottom) const {
    return {px(left), py(top), px(right), py(bottom)};
  }
  // A pixel of the client area, and a mouse message's position, in design units.
  pixelPoint logical(pixelPoint pixel) const;
  pixelPoint logical(std::int64_t lParam) const { return logical(pointerPixel(lParam)); }
};

}  // namespace kestro
