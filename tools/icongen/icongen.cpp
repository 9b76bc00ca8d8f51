// icongen: draws the program's icons from one drawing and writes them as .ico
// files. The drawing is a lightning bolt: on a rounded square for the brand
// mark, on a disc for the four tray states, which differ only by colour.
// Sizes from 64 pixels up are stored as PNG, the rest as 32-bit BMP images.
// Output is byte-for-byte reproducible (no time stamps, no platform rendering)
// for a given zlib.
//
//   icongen OUTPUT_DIR   writes brand.ico, neutral.ico, outage.ico, power.ico, possible.ico

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

struct rgba {
  double r, g, b, a;
};

struct point {
  double x, y;
};

// The bolt, in a unit square (y downwards).
constexpr std::array<point, 7> kBolt{{{0.60, 0.10},
                                      {0.27, 0.56},
                                      {0.47, 0.56},
                                      {0.39, 0.90},
                                      {0.74, 0.42},
                                      {0.54, 0.42},
                                      {0.67, 0.10}}};

bool insideBolt(double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = kBolt.size() - 1; i < kBolt.size(); j = i++) {
    const point& a = kBolt[i];
    const point& b = kBolt[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool insideRoundedSquare(double x, double y, double margin, double radius) {
  double lo = margin + radius, hi = 1.0 - margin - radius;
  double dx = std::max({lo - x, 0.0, x - hi});
  double dy = std::max({lo - y, 0.0, y - hi});
  return dx * dx + dy * dy <= radius * radius;
}

bool insideDisc(double x, double y) {
  double dx = x - 0.5, dy = y - 0.5;
  return dx * dx + dy * dy <= 0.47 * 0.47;
}

enum class shape { brand, tray };

// Colour of one sample point: background shape, then the white bolt on top.
rgba sample(shape s, rgba fill, double x, double y) {
  bool inBack = s == shape::brand ? insideRoundedSquare(x, y, 0.04, 0.22) : insideDisc(x, y);
  if (!inBack) return {0, 0, 0, 0};
  if (insideBolt(x, y)) return {1, 1, 1, 1};
  if (s == shape::brand) {
    // A gentle top-to-bottom shade gives the brand mark some depth.
    double k = 1.08 - 0.16 * y;
    return {std::min(1.0, fill.r * k), std::min(1.0, fill.g * k), std::min(1.0, fill.b * k), 1};
  }
  return fill;
}

// Premultiplied-average supersampling into straight-alpha RGBA rows, top row first.
std::vector<std::uint8_t> render(shape s, rgba fill, int size) {
  constexpr int kSub = 8;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 4));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          double x = (px + (sx + 0.5) / kSub) / size;
          double y = (py + (sy + 0.5) / kSub) / size;
          rgba c = sample(s, fill, x, y);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      std::uint8_t* out = &pixels[static_cast<std::size_t>(py * size + px) * 4];
      double n = kSub * kSub;
      out[0] = a > 0 ? byte(r / a) : 0;
      out[1] = a > 0 ? byte(g / a) : 0;
      out[2] = a > 0 ? byte(b / a) : 0;
      out[3] = byte(a / n);
    }
  }
  return pixels;
}

using bytes = std::vector<std::uint8_t>;

void put16(bytes& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(bytes& v, unsigned x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void put32be(bytes& v, std::uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<std::uint8_t>(x >> shift));
}

// A 32-bit BMP icon image: BITMAPINFOHEADER with the height doubled, BGRA
// rows bottom-up, then an all-zero AND mask (the alpha channel does the work).
bytes bmpImage(const bytes& rgbaPixels, unsigned size) {
  bytes img;
  put32(img, 40);
  put32(img, size);
  put32(img, size * 2);
  put16(img, 1);
  put16(img, 32);
  put32(img, 0);
  unsigned maskRow = ((size + 31) / 32) * 4;
  put32(img, size * size * 4 + maskRow * size);
  for (int i = 0; i < 4; ++i) put32(img, 0);
  for (unsigned row = size; row-- > 0;) {
    const std::uint8_t* p = &rgbaPixels[static_cast<std::size_t>(row) * size * 4];
    for (unsigned x = 0; x < size; ++x, p += 4) {
      img.insert(img.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  img.insert(img.end(), static_cast<std::size_t>(maskRow) * size, 0);
  return img;
}

std::uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// PNG row filter `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) of one row;
// `prev` is the row above, all zero for the first.
void filterRow(int type, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
               std::uint8_t* out) {
  constexpr std::size_t bpp = 4;
  for (std::size_t i = 0; i < n; ++i) {
    int a = i >= bpp ? row[i - bpp] : 0;
    int b = prev[i];
    int c = i >= bpp ? prev[i - bpp] : 0;
    int predictor = 0;
    switch (type) {
      case 1:
        predictor = a;
        break;
      case 2:
        predictor = b;
        break;
      case 3:
        predictor = (a + b) / 2;
        break;
      case 4:
        predictor = paeth(a, b, c);
        break;
      default:
        break;
    }
    out[i] = static_cast<std::uint8_t>(row[i] - predictor);
  }
}

// Each row gets the filter whose output has the smallest sum of magnitudes
// (bytes read as signed), the usual guess at what deflate packs best.
bytes filterRows(const bytes& rgbaPixels, std::size_t size) {
  const std::size_t stride = size * 4;
  const bytes zeros(stride, 0);
  bytes out;
  out.reserve((stride + 1) * size);
  bytes candidate(stride), best(stride);
  for (std::size_t y = 0; y < size; ++y) {
    const std::uint8_t* row = &rgbaPixels[y * stride];
    const std::uint8_t* prev = y > 0 ? &rgbaPixels[(y - 1) * stride] : zeros.data();
    int bestType = 0;
    unsigned long bestCost = ~0UL;
    for (int type = 0; type <= 4; ++type) {
      filterRow(type, row, prev, stride, candidate.data());
      unsigned long cost = 0;
      for (std::uint8_t v : candidate) cost += v < 128 ? v : 256u - v;
      if (cost < bestCost) {
        bestCost = cost;
        bestType = type;
        best.swap(candidate);
      }
    }
    out.push_back(static_cast<std::uint8_t>(bestType));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "icongen: %s\n", what);
  std::exit(1);
}

bytes deflateAll(const bytes& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    fail("deflateInit2 failed");
  }
  bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) fail("deflate did not finish");
  return out;
}

void pngChunk(bytes& png, const char (&type)[5], const bytes& data) {
  put32be(png, static_cast<std::uint32_t>(data.size()));
  std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, &png[start], static_cast<uInt>(png.size() - start));
  put32be(png, static_cast<std::uint32_t>(crc));
}

// A PNG icon image (8-bit RGBA, not interlaced). Only IHDR, IDAT and IEND are
// written: no time, gamma or text chunks, so the bytes depend on the pixels alone.
bytes pngImage(const bytes& rgbaPixels, unsigned size) {
  bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes header;
  put32be(header, size);
  put32be(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, filters, no interlace
  pngChunk(png, "IHDR", header);
  pngChunk(png, "IDAT", deflateAll(filterRows(rgbaPixels, size)));
  pngChunk(png, "IEND", {});
  return png;
}

// Windows (since Vista) reads PNG images inside icons, at any size. The large
// sizes are stored that way: as raw 32-bit pixels they would make up most of
// the program file (64 and 96 alone are 55 KB an icon, 4 KB as PNG). The
// sizes up to 48, which the tray, title bars and task bar use at scales up to
// 150 %, stay plain 32-bit images that every loader reads without a decoder.
constexpr unsigned kSmallestPng = 64;

bytes icoFile(shape s, rgba fill) {
  constexpr std::array<unsigned, 10> kSizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
  std::vector<bytes> images;
  for (unsigned size : kSizes) {
    bytes pixels = render(s, fill, static_cast<int>(size));
    images.push_back(size >= kSmallestPng ? pngImage(pixels, size) : bmpImage(pixels, size));
  }
  bytes out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<unsigned>(images.size()));
  unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    unsigned size = kSizes[i];
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<unsigned>(images[i].size()));
    put32(out, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

rgba hex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen OUTPUT_DIR\n");
    return 2;
  }
  struct icon {
    const char* file;
    shape s;
    unsigned colour;
  };
  const icon icons[] = {
      {"brand.ico", shape::brand, 0x2F6FD6},    // 101 brand mark
      {"neutral.ico", shape::tray, 0x6B7C93},   // 102 schedule unknown: blue-grey
      {"outage.ico", shape::tray, 0xF07A1A},    // 103 outage now: orange
      {"power.ico", shape::tray, 0x24A862},     // 104 power on: green
      {"possible.ico", shape::tray, 0xE8B400},  // 105 possible outage: yellow
  };
  for (const icon& i : icons) {
    bytes file = icoFile(i.s, hex(i.colour));
    std::string path = std::string(argv[1]) + "/" + i.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) {
      std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
