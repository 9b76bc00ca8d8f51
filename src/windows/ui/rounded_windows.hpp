#pragma once
// The drawing primitives of every panel: text, rounded boxes with
// anti-aliased corners, lines, pixel fills and the brand icon, in design
// units scaled to the client area. Fonts and corner bitmaps are cached for
// the life of the window.

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display.hpp"
#include "rounded_pixels.hpp"
#include "win_handles.hpp"

namespace kestro::win {

// 0xRRGGBB as a COLORREF.
constexpr COLORREF rgb(std::uint32_t c) {
  return (c & 0xFF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

#if KESTRO_SYSTEM_SEAMS
// A line txt drew, as the test that every label fits its box reads it back.
struct drawnText {
  std::wstring text;
  RECT rect{};
  HFONT font = nullptr;
  bool mayCut = false;
};
#endif

// The widget's icon among the program's resources.
inline constexpr int kBrandIconResource = 101;

struct drawingCache {
  std::map<int, fontHandle> fonts;   // by pixel height × 2 + bold
  std::map<int, iconHandle> brands;  // the brand icon by pixel size
  cornerCache<bitmapHandle> corners;
  memoryDC cornerDC;  // the AlphaBlend source, made on first use
#if KESTRO_SYSTEM_SEAMS
  std::vector<drawnText>* textLog = nullptr;  // when set, txt adds each line to it
#endif
};

// Releases the corner bitmaps, their device context and the sized brand icons.
void clearRounded(drawingCache& cache);

// Text alignment flags of txt.
inline constexpr UINT kLeft = 0, kCentre = DT_CENTER, kRight = DT_RIGHT;
// Free-form text from outside the program (a report, a release's notes),
// which may be longer than any box: it ends in "…". Every other line fits.
inline constexpr UINT kMayCut = 0x80000000u;

// One paint's drawing surface. Nothing here reports an error: a failed
// resource falls back to a plainer drawing or to nothing.
class canvas {
 public:
  // `module` holds the brand icon in every size; `brand` is drawn when it
  // cannot be loaded at the size asked for.
  canvas(HDC dc, const clientArea& client, drawingCache& cache, HINSTANCE module,
         HICON brand) noexcept
      : dc_(dc), client_(client), cache_(cache), module_(module), brand_(brand) {}

  const clientArea& client() const { return client_; }
  HDC dc() const { return dc_; }
  HFONT font(int size, bool bold);

  // One line at the top of a box size + 10 units tall; too long ends in "…"
  // (which only a kMayCut line should ever need).
  void txt(std::string_view text, int x, int y, int w, int size, std::uint32_t color, bool bold,
           UINT flags = kLeft);
  void txt(std::string_view text, const textSpot& at, std::uint32_t color, bool bold,
           UINT flags = kLeft) {
    txt(text, at.x, at.y, at.w, at.size, color, bold, flags);
  }
  void box(int x, int y, int w, int h, int radius, std::uint32_t color);
  // A box with a border `thickness` units wide in `ring` around `fill`. The
  // border is scaled to whole pixels once and inset on all four edges alike;
  // two boxes scaled edge by edge would give a 2-unit border 2 pixels on one
  // side and 3 on the next.
  void outlined(const field& f, int radius, int thickness, std::uint32_t ring, int innerRadius,
                std::uint32_t fill);
  // One pixel wide; the end point is not drawn.
  void ln(int x1, int y1, int x2, int y2, std::uint32_t color);
  // At device pixels, not scaled: the icon loaded at `size`, so that the
  // picture is made for that size rather than stretched from another.
  void drawBrand(int x, int y, int size);
  // Pixels [left, right) × [top, bottom).
  void fillPixels(int left, int top, int right, int bottom, std::uint32_t color);
  // A rounded rectangle in pixels with anti-aliased corners; false when that
  // was not possible and the caller must draw it another way.
  [[nodiscard]] bool paintRounded(int left, int top, int right, int bottom, int rx, int ry,
                                  std::uint32_t color);

 private:
  HBITMAP cornerBitmap(int rx, int ry, std::uint32_t color);
  void boxPixels(pixelRect r, int radius, std::uint32_t color);

  HDC dc_;
  const clientArea& client_;
  drawingCache& cache_;
  HINSTANCE module_;
  HICON brand_;
};

}  // namespace kestro::win
