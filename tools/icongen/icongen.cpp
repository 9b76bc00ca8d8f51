// icongen: draws the program's icons from one drawing and writes them as .ico
// files. The drawing is a lightning bolt: on a rounded square for the brand
// mark, on a disc for the four tray states, which differ only by colour.
// Output is byte-for-byte reproducible (no time stamps, no platform rendering).
//
//   icongen OUTPUT_DIR   writes brand.ico, neutral.ico, outage.ico, power.ico, possible.ico

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// Premultiplied-average supersampling, then straight alpha BGRA rows bottom-up.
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
      std::size_t row = static_cast<std::size_t>(size - 1 - py);
      std::uint8_t* out =
          &pixels[(row * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4];
      double n = kSub * kSub;
      out[0] = a > 0 ? byte(b / a) : 0;
      out[1] = a > 0 ? byte(g / a) : 0;
      out[2] = a > 0 ? byte(r / a) : 0;
      out[3] = byte(a / n);
    }
  }
  return pixels;
}

void put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, unsigned x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// An .ico of 32-bit BMP images (BITMAPINFOHEADER, doubled height, XOR pixels
// and an all-zero AND mask), which every Windows version reads.
std::vector<std::uint8_t> icoFile(shape s, rgba fill) {
  constexpr std::array<int, 10> kSizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kSizes) {
    std::vector<std::uint8_t> img;
    unsigned usize = static_cast<unsigned>(size);
    put32(img, 40);
    put32(img, usize);
    put32(img, usize * 2);
    put16(img, 1);
    put16(img, 32);
    put32(img, 0);
    unsigned maskRow = ((usize + 31) / 32) * 4;
    put32(img, usize * usize * 4 + maskRow * usize);
    for (int i = 0; i < 4; ++i) put32(img, 0);
    auto pixels = render(s, fill, size);
    img.insert(img.end(), pixels.begin(), pixels.end());
    img.insert(img.end(), maskRow * usize, 0);
    images.push_back(std::move(img));
  }
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<unsigned>(images.size()));
  unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    unsigned size = static_cast<unsigned>(kSizes[i]);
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
    auto bytes = icoFile(i.s, hex(i.colour));
    std::string path = std::string(argv[1]) + "/" + i.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
