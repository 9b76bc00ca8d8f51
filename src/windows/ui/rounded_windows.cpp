/*
 * Draws text, lines, boxes and the brand icon with GDI, scaling from panel units to pixels through
 * the client area. Rounded boxes go from box or outlined through boxPixels to paintRounded, which
 * fills the straight parts and blends smooth corners from a cached bitmap; if that fails,
 * boxPixels falls back to a plain RoundRect. Fonts, corner bitmaps, their memory DC and sized
 * icons live in the shared drawingCache, which owns them, so the handles returned here are only
 * borrowed.
 */
#include "rounded_windows.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wide_windows.hpp"

namespace kestro::win {

namespace {

HGDIOBJ stock(int object) {
  return GetStockObject(object);
}

}  // namespace

// Drops corners and icons but keeps the fonts; the next paint makes again what it needs.
void clearRounded(drawingCache& cache) {
  cache.corners.clear();
  cache.cornerDC.reset();
  cache.brands.clear();
}

HFONT canvas::font(int size, bool bold) {
  const int height = client_.fontPixels(size);
  // Height and weight share one key: 16 pixels gives 32 for regular and 33 for bold, so no two
  // collide.
  fontHandle& cached = cache_.fonts[height * 2 + (bold ? 1 : 0)];
  // A failed creation is remembered as empty and tried again next time.
  if (!cached) {
    // A negative height asks for the character height, without the internal leading a positive one
    // would include.
    cached.reset(CreateFontW(-height, 0, 0, 0, bold ? 600 : 400, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             CLEARTYPE_NATURAL_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
  }
  return cached.get();
}

void canvas::txt(std::string_view text, int x, int y, int w, int size, std::uint32_t color,
                 bool bold, UINT flags) {
  // DrawTextW is told to stop at the terminator, so text with a zero inside would show only in
  // part; it is not drawn at all.
  if (text.find('\0') != std::string_view::npos) return;
  const std::wstring line = wide(text);
  HFONT chosen = font(size, bold);
  const HGDIOBJ previous = chosen ? SelectObject(dc_, chosen) : nullptr;
  SetTextColor(dc_, rgb(color));
  SetBkMode(dc_, TRANSPARENT);
  const pixelRect box = client_.textRect(x, y, x + w, y + size + 10);
  RECT rect{box.left, box.top, box.right, box.bottom};
#if KESTRO_SYSTEM_SEAMS
  if (cache_.textLog) cache_.textLog->push_back({line, rect, chosen, (flags & kMayCut) != 0});
#endif
  // kMayCut is this program's own flag and is removed before DrawTextW sees the rest.
  DrawTextW(dc_, line.c_str(), -1, &rect,
            (flags & ~kMayCut) | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
  if (previous) SelectObject(dc_, previous);
}

void canvas::box(int x, int y, int w, int h, int radius, std::uint32_t color) {
  boxPixels(client_.textRect(x, y, x + w, y + h), radius, color);
}

void canvas::outlined(const field& f, int radius, int thickness, std::uint32_t ring,
                      int innerRadius, std::uint32_t fill) {
  const pixelRect outer = client_.textRect(f.x, f.y, f.x + f.w, f.y + f.h);
  const int t = client_.borderPixels(thickness);
  // The ring is a full box with the fill painted over its middle, so the order matters and
  // whatever lay beneath is covered.
  boxPixels(outer, radius, ring);
  boxPixels({outer.left + t, outer.top + t, outer.right - t, outer.bottom - t}, innerRadius, fill);
}

void canvas::boxPixels(pixelRect b, int radius, std::uint32_t color) {
  // RoundRect takes the full width and height of the corner ellipse, hence the halving for
  // paintRounded, which takes radii. From 8 up the value grows by 4: 13 becomes 17, while 7 stays
  // 7.
  const int r = radius >= 8 ? radius + 4 : radius;
  if (paintRounded(b.left, b.top, b.right, b.bottom, client_.px(r) / 2, client_.py(r) / 2, color)) {
    return;
  }
  const selectObject brush(dc_, static_cast<HBRUSH>(stock(DC_BRUSH)));
  const selectObject pen(dc_, static_cast<HPEN>(stock(NULL_PEN)));
  SetDCBrushColor(dc_, rgb(color));
  RoundRect(dc_, b.left, b.top, b.right, b.bottom, client_.px(r), client_.py(r));
}

void canvas::ln(int x1, int y1, int x2, int y2, std::uint32_t color) {
  const selectObject pen(dc_, static_cast<HPEN>(stock(DC_PEN)));
  SetDCPenColor(dc_, rgb(color));
  MoveToEx(dc_, client_.px(x1), client_.py(y1), nullptr);
  LineTo(dc_, client_.px(x2), client_.py(y2));
}

// Position and size are in pixels here, already scaled by the caller. Without a module or a
// loadable icon of that size, brand_ is stretched instead.
void canvas::drawBrand(int x, int y, int size) {
  HICON icon = brand_;
  if (module_ && size > 0) {
    iconHandle& sized = cache_.brands[size];
    // A failed load is remembered as empty and tried again next time.
    if (!sized) {
      sized.reset(static_cast<HICON>(
          LoadImageW(module_, MAKEINTRESOURCEW(kBrandIconResource), IMAGE_ICON, size, size, 0)));
    }
    if (sized) icon = sized.get();
  }
  if (icon) DrawIconEx(dc_, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

void canvas::fillPixels(int left, int top, int right, int bottom, std::uint32_t color) {
  // Empty strips are normal: a box exactly two radii wide has nothing between its corners.
  if (left >= right || top >= bottom) return;
  SetDCBrushColor(dc_, rgb(color));
  const RECT rect{left, top, right, bottom};
  FillRect(dc_, &rect, static_cast<HBRUSH>(stock(DC_BRUSH)));
}

HBITMAP canvas::cornerBitmap(int rx, int ry, std::uint32_t color) {
  // The colour is part of the key because the pixels are made in that colour.
  const roundKey key{rx, ry, color};
  if (bitmapHandle* cached = cache_.corners.find(key)) return cached->get();
  const std::vector<std::uint8_t> pixels = kestroCornerPixels(rx, ry, color);
  if (pixels.empty()) return nullptr;

  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = 2 * rx;
  header.bmiHeader.biHeight = -2 * ry;  // rows top-down
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmapHandle bitmap(CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return nullptr;
  // Rows of 32-bit pixels have no padding, so the section holds 16 × rx × ry bytes, 576 for radii
  // of 6. The pixel data must not be longer.
  std::memcpy(bits, pixels.data(), pixels.size());
  return cache_.corners.insert(key, std::move(bitmap)).get();
}

bool canvas::paintRounded(int left, int top, int right, int bottom, int rx, int ry,
                          std::uint32_t color) {
  // Nothing to paint counts as done, so the caller does not try RoundRect.
  if (left >= right || top >= bottom) return true;
  // Radii are held to half the box, or opposite corners would overlap: a box 20 wide turns 15 into
  // 10.
  rx = std::min(rx, (right - left) / 2);
  ry = std::min(ry, (bottom - top) / 2);
  if (rx <= 0 || ry <= 0) {
    fillPixels(left, top, right, bottom, color);
    return true;
  }
  if (!cache_.cornerDC) {
    cache_.cornerDC.reset(CreateCompatibleDC(nullptr));
    if (!cache_.cornerDC) return false;
  }
  HBITMAP corners = cornerBitmap(rx, ry, color);
  if (!corners) return false;
  const selectObject selected(cache_.cornerDC.get(), corners);
  if (!selected) return false;

  // The three strips leave the corner squares untouched, because the blend needs the background
  // still there. For a 100 × 40 box with radii of 8, they cover rows 0–8 and 32–40 between columns
  // 8 and 92, and rows 8–32 in full.
  fillPixels(left + rx, top, right - rx, top + ry, color);
  fillPixels(left, top + ry, right, bottom - ry, color);
  fillPixels(left + rx, bottom - ry, right - rx, bottom, color);
  const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const struct {
    int dx, dy, sx, sy;
  } quadrants[] = {
      {left, top, 0, 0},
      {right - rx, top, rx, 0},
      {left, bottom - ry, 0, ry},
      {right - rx, bottom - ry, rx, ry},
  };
  // gdi32's own AlphaBlend: msimg32's is a forward to it, one DLL more to load.
  for (const auto& q : quadrants) {
    // The source is one bitmap of 2rx × 2ry holding all four corners, each copied unscaled. A
    // failure midway is harmless to the result, since boxPixels then paints the whole shape over
    // it.
    if (!GdiAlphaBlend(dc_, q.dx, q.dy, rx, ry, cache_.cornerDC.get(), q.sx, q.sy, rx, ry, over)) {
      return false;
    }
  }
  return true;
}

}  // namespace kestro::win
