/*
 * Computes the pixels of a filled ellipse whose four quadrants serve as anti-aliased corners.
 * cornerCoverage counts the samples inside one pixel, and kestroCornerPixels turns that count into
 * premultiplied colour and alpha. Only the top-left quadrant is computed; the other three are its
 * mirror images.
 */
#include "rounded_pixels.hpp"

#include <algorithm>
#include <initializer_list>

namespace kestro {

int cornerCoverage(int rx, int ry, int col, int row) {
  if (rx < 1 || ry < 1) return 0;
  int inside = 0;
  for (int k = 0; k < 8; ++k) {
    // Samples sit at the centres of an 8 × 8 grid, from 0.0625 to 0.9375 into the pixel. Dividing
    // by the radii turns the ellipse into a unit circle.
    const double sy = row + (k + 0.5) * 0.125;
    const double dy = 1.0 - sy / ry;
    for (int l = 0; l < 8; ++l) {
      const double sx = col + (l + 0.5) * 0.125;
      const double dx = 1.0 - sx / rx;
      if (dx * dx + dy * dy <= 1.0) ++inside;
    }
  }
  return inside;
}

std::vector<std::uint8_t> kestroCornerPixels(int rx, int ry, std::uint32_t color) {
  if (rx < 1 || ry < 1 || rx > kMaxCornerRadius || ry > kMaxCornerRadius) return {};
  const auto width = 2 * static_cast<std::size_t>(rx);
  const auto height = 2 * static_cast<std::size_t>(ry);
  std::vector<std::uint8_t> pixels(width * height * 4, 0);
  // Premultiplied: each channel carries the coverage, as AlphaBlend's
  // per-pixel alpha expects.
  const auto channel = [](std::uint32_t value, int coverage) {
    // Adding 32 rounds to nearest: 255 at half coverage gives (8160 + 32) / 64 = 128, and 64
    // samples give the value unchanged.
    return static_cast<std::uint8_t>((value * static_cast<std::uint32_t>(coverage) + 32) / 64);
  };
  for (int i = 0; i < ry; ++i) {
    for (int j = 0; j < rx; ++j) {
      const int d = cornerCoverage(rx, ry, j, i);
      if (d == 0) continue;
      const std::uint8_t bgra[4] = {channel(color & 0xFF, d), channel((color >> 8) & 0xFF, d),
                                    channel((color >> 16) & 0xFF, d), channel(255, d)};
      const auto col = static_cast<std::size_t>(j);
      const auto row = static_cast<std::size_t>(i);
      // Both sides are even, so the mirrored rows and columns never meet.
      for (const std::size_t y : {row, height - 1 - row}) {
        for (const std::size_t x : {col, width - 1 - col}) {
          std::uint8_t* pixel = pixels.data() + 4 * (y * width + x);
          std::copy(bgra, bgra + 4, pixel);
        }
      }
    }
  }
  return pixels;
}

}  // namespace kestro
