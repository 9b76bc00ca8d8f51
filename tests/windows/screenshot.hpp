#pragma once
// Screen captures for the Wine scenarios: the pixels of a screen rectangle,
// read back as the display shows them, and a plain PNG writer so that a
// person can look at what the tests saw.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kestro::testing {

struct image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top to bottom

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  friend bool operator==(const image&, const image&) = default;
};

// What `draw` puts on a width × height bitmap that starts as `background`;
// nullopt when the bitmap cannot be made or `draw` answers false.
std::optional<image> drawnImage(int width, int height, std::uint32_t background,
                                const std::function<bool(HDC)>& draw);

// The screen's pixels inside `area` (screen coordinates); nullopt when the
// screen cannot be read.
std::optional<image> captureScreen(const RECT& area);

// Writes the image as an 8-bit RGB PNG; false when the file cannot be written.
[[nodiscard]] bool writePng(const std::filesystem::path& file, const image& picture);

}  // namespace kestro::testing
