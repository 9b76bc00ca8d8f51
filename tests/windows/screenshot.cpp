/*
 * Turns GDI drawing into plain pixel arrays and pixel arrays into PNG files. drawnImage lends a
 * memory bitmap to a callback and copies out what was drawn; captureScreen is that same path with
 * a callback that copies from the screen. writePng then builds the whole file in memory,
 * compressing the rows with zlib and framing them as chunks, before it touches the disk. Failures
 * come back as nullopt or false.
 */
#include "screenshot.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <string_view>

#include "win_handles.hpp"

namespace kestro::testing {

namespace {

// Highest byte first, as PNG wants its integers: 0x00000102 is appended as 00 00 01 02.
void appendBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// One PNG chunk: length, type, data and the CRC of type and data.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type) + std::string(data);
  out += typed;
  // The inner call with a null buffer returns zlib's starting value for the checksum. The length
  // field written first is not part of it.
  const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.data()),
                         static_cast<uInt>(typed.size()));
  appendBig32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<image> drawnImage(int width, int height, std::uint32_t background,
                                const std::function<bool(HDC)>& draw) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const windowDC screen(nullptr);
  const memoryDC dc(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const bitmapHandle target(
      CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc || !target || !bits) return std::nullopt;
  const selectObject selected(dc.get(), target.get());
  auto* pixels = static_cast<std::uint32_t*>(bits);
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::fill(pixels, pixels + count, background);  // BGRA in memory: 0x00RRGGBB
  if (!selected || !draw(dc.get())) return std::nullopt;
  // GDI may batch drawing calls, and the copy below reads the bitmap's memory directly, so pending
  // drawing must be finished first.
  GdiFlush();
  image out{width, height, {pixels, pixels + count}};
  // GDI does not keep the top byte meaningful. Clearing it lets pixels compare equal to plain
  // 0xRRGGBB colours.
  for (std::uint32_t& pixel : out.pixels) pixel &= 0xFFFFFF;
  return out;
}

std::optional<image> captureScreen(const RECT& area) {
  const windowDC screen(nullptr);
  if (!screen) return std::nullopt;
  // An empty or inverted area gives a width or height of zero or less, which drawnImage turns into
  // nullopt before the callback runs.
  return drawnImage(area.right - area.left, area.bottom - area.top, 0, [&](HDC dc) {
    return BitBlt(dc, 0, 0, area.right - area.left, area.bottom - area.top, screen.get(), area.left,
                  area.top, SRCCOPY) != FALSE;
  });
}

bool writePng(const std::filesystem::path& file, const image& picture) {
  // Rows of filter type 0 (none) followed by the RGB bytes.
  std::string raw;
  // Each row takes one filter byte and three per pixel: a 4 × 2 picture needs 2 * (1 + 12) = 26
  // bytes.
  raw.reserve(static_cast<std::size_t>(picture.height) * (1 + 3 * picture.width));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.at(x, y);
      raw.push_back(static_cast<char>(pixel >> 16));
      raw.push_back(static_cast<char>(pixel >> 8));
      raw.push_back(static_cast<char>(pixel));
    }
  }
  // packedSize goes in as the room available, the worst case for this input, and comes out as the
  // bytes used, hence the resize afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);

  std::string header;
  appendBig32(header, static_cast<std::uint32_t>(picture.width));
  appendBig32(header, static_cast<std::uint32_t>(picture.height));
  // The explicit length keeps the zero bytes, which would otherwise end the literal early.
  header += std::string_view("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Flushing before the answer brings out write errors still held in the buffer; a file that did
  // not open also gives false.
  return static_cast<bool>(out.flush());
}

}  // namespace kestro::testing
