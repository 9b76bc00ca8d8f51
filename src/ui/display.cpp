/*
 * Converts between design units and pixels in integer arithmetic: it sizes the window for a
 * monitor, scales the layout onto the client area and maps the mouse back. Scaling goes through
 * scalePixel and the way back through cursorLogical. Products are formed in 64 bits so that they
 * do not overflow before the division.
 */
#include "display.hpp"

#include <algorithm>

namespace kestro {

pixelSize widgetDimensions(int dpi, int workWidth, int workHeight) {
  if (dpi < 72 || dpi > 480) dpi = 96;
  // The design size enlarged by 10 % (4840 = 440 × 11, 5225 = 475 × 11),
  // scaled by dpi/96 and rounded half up.
  std::int64_t w = (std::int64_t{dpi} * 4840 + 480) / 960;
  std::int64_t h = (std::int64_t{dpi} * 5225 + 480) / 960;
  // The floor of 1 keeps both sizes positive on a tiny work area, so the divisions below never
  // meet a zero.
  const std::int64_t availW = std::max<std::int64_t>(std::int64_t{workWidth} - 24, 1);
  const std::int64_t availH = std::max<std::int64_t>(std::int64_t{workHeight} - 24, 1);
  if (availW < w) {
    h = std::max<std::int64_t>(h * availW / w, 1);
    w = availW;
  }
  // The height is tested after the width step because that step may already have reduced it. At 96
  // dpi with 400 × 400 available, 484 × 523 becomes 400 × 432 and then 370 × 400.
  if (h > availH) {
    w = std::max<std::int64_t>(w * availH / h, 1);
    h = availH;
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

int scalePixel(int value, int size, int base) {
  const std::int64_t v = value;
  // Rounding the magnitude and restoring the sign afterwards makes negative values mirror positive
  // ones: 5 × 484 / 440 = 5.5 gives 6, and −5 gives −6.
  const std::int64_t magnitude = ((v < 0 ? -v : v) * size + base / 2) / base;
  return static_cast<int>(v < 0 ? -magnitude : magnitude);
}

pixelSize windowCurve(int width, int height) {
  const std::int64_t cw = std::min<std::int64_t>((std::int64_t{width} * 46 + 220) / 440, width);
  const std::int64_t ch = std::min<std::int64_t>((std::int64_t{height} * 46 + 237) / 475, height);
  return {static_cast<int>(std::max<std::int64_t>(cw, 1)),
          static_cast<int>(std::max<std::int64_t>(ch, 1))};
}

int cursorLogical(int pixel, int size, int base) {
  // Division truncates towards zero, so without this check a pixel just outside the left or top
  // edge could land on coordinate 0.
  if (pixel < 0) return -1;
  const std::int64_t b = base;
  return static_cast<int>((2 * std::int64_t{pixel} * b + b) /
                          (2 * std::int64_t{std::max(size, 1)}));
}

pixelPoint pointerPixel(std::int64_t lParam) {
  const auto bits = static_cast<std::uint64_t>(lParam);
  // The cast to a signed 16-bit value restores negative positions: 0xFFFF becomes −1.
  return {static_cast<std::int16_t>(bits & 0xFFFF),
          static_cast<std::int16_t>((bits >> 16) & 0xFFFF)};
}

int clientArea::fontPixels(int size) const {
  const std::int64_t across = std::int64_t{size} * width / kDesignWidth;
  const std::int64_t down = std::int64_t{size} * height / kDesignHeight;
  return static_cast<int>(std::max<std::int64_t>(std::min(across, down), 1));
}

int clientArea::borderPixels(int units) const {
  return std::max(std::min(px(units), py(units)), 1);
}

pixelPoint clientArea::logical(pixelPoint pixel) const {
  return {cursorLogical(pixel.x, width, kDesignWidth),
          cursorLogical(pixel.y, height, kDesignHeight)};
}

}  // namespace kestro
