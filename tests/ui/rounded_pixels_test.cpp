/*
 * Checks the bitmap drawn for a rounded corner and the cache that keeps such bitmaps. The pixel
 * tests compare kestroCornerPixels with small tables for one quadrant, in coverage steps of 1/64,
 * and cornerCoverage must agree with the same tables. The cache test stores countedBitmap objects
 * instead of real bitmaps; they share one counter, so a lost or doubled release shows as a wrong
 * number.
 */
#include "rounded_pixels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace kestro {
namespace {

TEST(CornerPixels, CoverageMirroredIntoEveryQuadrant) {
  const struct {
    int rx, ry;
    std::vector<std::vector<int>> quadrant;  // coverage, top row first
  } cases[] = {
      {1, 1, {{52}}},
      {2, 2, {{21, 59}, {59, 64}}},
      {3, 3, {{1, 36, 61}, {36, 64, 64}, {61, 64, 64}}},
      {4, 2, {{5, 35, 54, 64}, {53, 64, 64, 64}}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> pixels = kestroCornerPixels(c.rx, c.ry, 0xFFFFFF);
    const int width = 2 * c.rx;
    const int height = 2 * c.ry;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * 4)) << c.rx << "x" << c.ry;
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        // Rows and columns past the middle fold back onto the top left quadrant: in a bitmap 4
        // rows high, row 2 becomes 4 - 1 - 2 = 1.
        const int i = row < c.ry ? row : height - 1 - row;
        const int j = col < c.rx ? col : width - 1 - col;
        const int d = c.quadrant[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        EXPECT_EQ(cornerCoverage(c.rx, c.ry, j, i), d);
        // White premultiplied: all four bytes equal the alpha.
        const auto at = static_cast<std::size_t>(4 * (row * width + col));
        const std::array<int, 4> bytes{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
        // Adding 32, half of 64, rounds to the nearest: coverage 52 gives 13292 / 64 = 207.
        const int alpha = (255 * d + 32) / 64;
        EXPECT_EQ(bytes, (std::array<int, 4>{alpha, alpha, alpha, alpha}))
            << c.rx << "x" << c.ry << " pixel " << col << ", " << row;
      }
    }
  }
}

TEST(CornerPixels, PremultipliedBlueGreenRedAlpha) {
  // 1b2235 at coverage 21 (the outer pixel of a 2 × 2 corner) and 64 (the inner one).
  const std::vector<std::uint8_t> pixels = kestroCornerPixels(2, 2, 0x1b2235);
  ASSERT_EQ(pixels.size(), 64u);
  // Coverage 21 gives alpha 84, and the colours are scaled by 84 / 255: 0x35 is 53 and becomes 17,
  // 0x22 becomes 11, 0x1b becomes 9.
  EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4),
            (std::vector<int>{17, 11, 9, 84}));
  const std::size_t inner = 4 * (1 * 4 + 1);
  EXPECT_EQ(std::vector<int>(pixels.begin() + inner, pixels.begin() + inner + 4),
            (std::vector<int>{0x35, 0x22, 0x1b, 255}));
}

TEST(CornerPixels, RadiiOutsideTheBitmapLimit) {
  // Both radii must be from 1 to 192, otherwise no bytes come back. At the limit the bitmap is 384
  // × 384 pixels of 4 bytes, 589824 in all.
  const struct {
    int rx, ry;
    std::size_t bytes;
  } cases[] = {
      {0, 5, 0},   {5, 0, 0},          {-3, 5, 0},     {193, 5, 0},
      {5, 193, 0}, {192, 192, 589824}, {1, 192, 3072},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kestroCornerPixels(c.rx, c.ry, 0x111522).size(), c.bytes) << c.rx << ", " << c.ry;
  }
}

// Owns a pretend bitmap: counts how many it has freed, as DeleteObject would.
class countedBitmap {
 public:
  explicit countedBitmap(int* freed) : freed_(freed) {}
  // The source is left with null, so its destructor counts nothing and a bitmap has one owner at a
  // time.
  countedBitmap(countedBitmap&& other) noexcept : freed_(std::exchange(other.freed_, nullptr)) {}
  countedBitmap& operator=(countedBitmap&& other) noexcept {
    // The bitmap held so far has to be counted before freed_ is overwritten.
    release();
    freed_ = std::exchange(other.freed_, nullptr);
    return *this;
  }
  ~countedBitmap() { release(); }

 private:
  void release() {
    if (freed_ != nullptr) ++*freed_;
    freed_ = nullptr;
  }
  int* freed_;
};

roundKey keyOf(int n) {
  return {n, n, 0x1b2235};
}

TEST(CornerCache, EvictsTheOldestEntryFirst) {
  int freed = 0;
  cornerCache<countedBitmap> cache;
  for (int n = 1; n <= 96; ++n) cache.insert(keyOf(n), countedBitmap(&freed));
  EXPECT_EQ(cache.size(), 96u);
  EXPECT_EQ(freed, 0);
  ASSERT_NE(cache.find(keyOf(1)), nullptr);  // a hit does not make the entry younger

  cache.insert(keyOf(97), countedBitmap(&freed));
  EXPECT_EQ(cache.size(), 96u);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(cache.find(keyOf(1)), nullptr);
  EXPECT_NE(cache.find(keyOf(2)), nullptr);

  // Asked again, the first corner is made anew and pushes out the next oldest.
  cache.insert(keyOf(1), countedBitmap(&freed));
  EXPECT_EQ(freed, 2);
  EXPECT_NE(cache.find(keyOf(1)), nullptr);
  EXPECT_EQ(cache.find(keyOf(2)), nullptr);

  // Replacing a present key frees the old bitmap without evicting another.
  cache.insert(keyOf(50), countedBitmap(&freed));
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(cache.size(), 96u);
  // Key 3 is the oldest by now, so an eviction would have taken it.
  EXPECT_NE(cache.find(keyOf(3)), nullptr);

  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  // Three were freed before and clear() frees the 96 still held, which makes the 99 inserted in
  // all.
  EXPECT_EQ(freed, 99);
}

}  // namespace
}  // namespace kestro
