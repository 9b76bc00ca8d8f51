/*
 * Checks the arithmetic that ties the widget's design size of 440 by 475 units to real pixels, in
 * both directions. One way, a DPI and a work area give the window size, and that size scales
 * coordinates, corners, fonts and borders. The other way, a mouse message is unpacked into pixels
 * and mapped back to design units. The tests are tables of inputs and results, and rounding
 * differs from function to function, so many rows sit right at a rounding or range limit.
 */
#include "display.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

// At 96 DPI the widget is 1.1 times the design: 440 becomes 484, and 475 becomes 522.5, rounded to
// 523. DPI values outside 72 to 480 count as 96. The work area loses 24 pixels each way; a window
// that is still too large shrinks in proportion, rounding down: 728 - 24 = 704 high, and 726 * 704
// / 784 = 651.9 gives 651. No side falls below one pixel.
TEST(WidgetDimensions, ScalesWithDpiAndFitsTheWorkArea) {
  const struct {
    int dpi, workWidth, workHeight;
    pixelSize want;
  } cases[] = {
      {96, 1920, 1040, {484, 523}},
      {120, 1920, 1040, {605, 653}},
      {144, 1920, 1040, {726, 784}},
      {168, 1920, 1040, {847, 914}},
      // 968 × 1045 does not fit the 1016 pixels left below the margins.
      {192, 1920, 1040, {941, 1016}},
      {60, 1920, 1040, {484, 523}},
      {71, 1920, 1040, {484, 523}},
      {72, 1920, 1040, {363, 392}},
      {480, 4000, 3000, {2420, 2613}},
      {481, 4000, 3000, {484, 523}},
      {500, 1920, 1040, {484, 523}},
      {0, 1920, 1040, {484, 523}},
      {144, 1366, 728, {651, 704}},
      {96, 400, 300, {255, 276}},  // narrower first, then lower
      {96, 10, 10, {1, 1}},
      {96, 0, -5, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widgetDimensions(c.dpi, c.workWidth, c.workHeight), c.want)
        << c.dpi << " dpi on " << c.workWidth << " x " << c.workHeight;
  }
}

// 5 * 1 / 10 is exactly one half and gives 1, and -5 gives -1, so mirrored coordinates stay
// mirrored. Plain integer division would cut both to 0.
TEST(ScalePixel, RoundsHalfAwayFromZero) {
  const struct {
    int value, size, base, want;
  } cases[] = {
      {10, 484, 440, 11},   {-10, 484, 440, -11}, {1, 484, 440, 1},   {0, 484, 440, 0},
      {440, 484, 440, 484}, {475, 523, 475, 523}, {5, 1, 10, 1},      {-5, 1, 10, -1},
      {4, 1, 10, 0},        {-4, 1, 10, 0},       {46, 880, 440, 92},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scalePixel(c.value, c.size, c.base), c.want)
        << c.value << " * " << c.size << " / " << c.base;
  }
}

// The curve is 46 design units on each axis: 46 * 484 / 440 = 50.6 gives 51. An empty window still
// gets one pixel.
TEST(WindowCurve, FollowsTheClientSize) {
  EXPECT_EQ(windowCurve(440, 475), (pixelSize{46, 46}));
  EXPECT_EQ(windowCurve(484, 523), (pixelSize{51, 51}));
  EXPECT_EQ(windowCurve(880, 950), (pixelSize{92, 92}));
  EXPECT_EQ(windowCurve(1, 1), (pixelSize{1, 1}));
  EXPECT_EQ(windowCurve(0, 0), (pixelSize{1, 1}));
}

// Takes the middle of the pixel and rounds down: pixel 483 of 484 gives 483.5 * 440 / 484 = 439.5,
// so 439. Negative pixels all become -1, which keeps them outside instead of letting them round
// into unit 0.
TEST(CursorLogical, MapsPixelCentresToDesignUnits) {
  const struct {
    int pixel, size, base, want;
  } cases[] = {
      {0, 484, 440, 0},   {483, 484, 440, 439},   {484, 484, 440, 440},  // past the design width
      {-1, 484, 440, -1}, {-32768, 484, 440, -1}, {1, 880, 440, 0},     {879, 880, 440, 439},
      {1, 950, 475, 0},   {949, 950, 475, 474},   {5, 0, 440, 2420},  // an empty client counts as
                                                                      // one pixel
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursorLogical(c.pixel, c.size, c.base), c.want)
        << c.pixel << " of " << c.size << " over " << c.base;
  }
}

// Builds a mouse message's position value, with x in the low 16 bits and y in the next 16. Going
// through unsigned and masking keeps a negative x from spilling into y: -5 is stored as 0xFFFB.
std::int64_t packed(int x, int y) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(y) & 0xFFFF) << 16 |
                                   (static_cast<std::uint32_t>(x) & 0xFFFF));
}

// Each half has to be read back as a signed 16-bit number, or 0xFFFB would come out as 65531
// instead of -5.
TEST(ClientArea, MapsMouseMessagesBothWays) {
  const pixelPoint negative = pointerPixel(packed(-5, -300));
  EXPECT_EQ(negative.x, -5);
  EXPECT_EQ(negative.y, -300);
  // Bits above the two halves carry nothing.
  const pixelPoint high = pointerPixel(packed(7, 9) | (std::int64_t{0x1234} << 32));
  EXPECT_EQ(high.x, 7);
  EXPECT_EQ(high.y, 9);

  // A default client area has the design size, so pixels and units are the same there.
  const clientArea design;
  EXPECT_EQ(design.px(123), 123);
  EXPECT_EQ(design.py(-17), -17);
  EXPECT_EQ(design.logical(packed(439, 474)).x, 439);
  EXPECT_EQ(design.logical(packed(439, 474)).y, 474);

  // A font never grows faster than the boxes around it: its height is rounded
  // down from the smaller scale (the widget at 120, 144 and 192 DPI).
  const struct {
    // For 605 by 653 the scales are 1.375 and 1.3747; size 13 times the smaller is 17.87, cut to
    // 17. The result is at least 1.
    clientArea client;
    int size, want;
  } fonts[] = {
      {{605, 653}, 12, 16},  {{605, 653}, 13, 17}, {{726, 784}, 12, 19}, {{726, 784}, 14, 23},
      {{968, 1045}, 13, 28}, {{440, 200}, 19, 8},  {{10, 10}, 12, 1},
  };
  for (const auto& f : fonts) {
    EXPECT_EQ(f.client.fontPixels(f.size), f.want) << f.client.width << " x " << f.client.height;
  }
  EXPECT_EQ(design.fontPixels(17), 17);
  // A border is one whole number of pixels on every edge, at least one.
  EXPECT_EQ((clientArea{605, 653}.borderPixels(2)), 3);
  // Borders round to the nearest pixel, unlike fonts: 1 * 1.65 gives 2 here, and 2 * 2.2 = 4.4
  // gives 4 below.
  EXPECT_EQ((clientArea{726, 784}.borderPixels(1)), 2);
  EXPECT_EQ((clientArea{968, 1045}.borderPixels(2)), 4);
  EXPECT_EQ((clientArea{100, 100}.borderPixels(1)), 1);

  const clientArea doubled{880, 950};
  // The arguments are the four edges, not a width and height: right edge 422 doubles to 844.
  EXPECT_EQ(doubled.textRect(18, 111, 422, 228), (pixelRect{36, 222, 844, 456}));
  const struct {
    int x, y, wantX, wantY;
  } cases[] = {
      {0, 0, 0, 0}, {1, 1, 0, 0}, {879, 949, 439, 474}, {-1, 10, -1, 5}, {10, -1, 5, -1},
  };
  for (const auto& c : cases) {
    const pixelPoint p = doubled.logical(packed(c.x, c.y));
    EXPECT_EQ(p.x, c.wantX) << c.x << ", " << c.y;
    EXPECT_EQ(p.y, c.wantY) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace kestro
