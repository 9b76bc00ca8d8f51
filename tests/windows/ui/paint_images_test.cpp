// What the panels paint, pixel for pixel: each state below, painted by
// panelPaint at one fixed instant into a memory DC of the widget's client
// size at 96, 120, 144 and 192 DPI, must equal its reference image
// tests/windows/paint_images/<state>-<dpi>.png. A mismatch or a missing
// reference fails and leaves the paint (<state>-<dpi>.actual.png) and a diff
// (<state>-<dpi>.diff.png, differing pixels magenta) in KESTRO_SCREENSHOT_DIR.
//
// After a deliberate change of the look, write the references anew and look
// at the images git shows as changed:
//   KESTRO_PAINT_IMAGES_UPDATE=1 ctest --preset windows-demo -R paint_images

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "paint_states.hpp"
#include "png_codec.hpp"
#include "test_support.hpp"

namespace {

using namespace kestro::testing;

std::filesystem::path referenceDir() {
  return kestro::testing::windowsPath(KESTRO_PAINT_IMAGES_DIR);
}
std::filesystem::path outputDir() {
  return kestro::testing::windowsPath(KESTRO_SCREENSHOT_DIR);
}
bool updating() {
  const char* update = std::getenv("KESTRO_PAINT_IMAGES_UPDATE");
  return update && std::string(update) == "1";
}

struct difference {
  long count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

difference compare(const image& expected, const image& actual) {
  difference d;
  d.left = actual.width;
  d.top = actual.height;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (expected.at(x, y) == actual.at(x, y)) continue;
      ++d.count;
      d.left = std::min(d.left, x);
      d.right = std::max(d.right, x);
      d.top = std::min(d.top, y);
      d.bottom = std::max(d.bottom, y);
    }
  }
  return d;
}

// The paint darkened, with the pixels that differ from the reference magenta.
image diffImage(const image& expected, const image& actual) {
  image out = actual;
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const std::uint32_t p = actual.pixels[i];
    out.pixels[i] = expected.pixels[i] != p ? 0xFF00FF : (p >> 2) & 0x3F3F3F;
  }
  return out;
}

void writeImage(const std::filesystem::path& file, const image& picture) {
  std::filesystem::create_directories(file.parent_path());
  kestro::testing::writeFile(file, kestro::testing::encodePng(picture));
}

std::optional<image> readReference(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return std::nullopt;
  return kestro::testing::decodePng(kestro::testing::readFile(file));
}

class PaintImages : public kestro::testing::paintedPanel {};

TEST_P(PaintImages, MatchTheReferencePixelForPixel) {
  GetParam().setUp(s_);
  if (HasFatalFailure()) return;
  for (const int dpi : kDpis) {
    const std::string name = std::string(GetParam().name) + "-" + std::to_string(dpi);
    SCOPED_TRACE(name);
    const std::optional<image> painted = paintAt(dpi);
    ASSERT_TRUE(painted) << "no bitmap to paint into";
    // The first paint at a size made its fonts and corner bitmaps; a repaint
    // from the caches must not differ from it.
    const std::optional<image> again = paintAt(dpi);
    ASSERT_TRUE(again);
    EXPECT_EQ(compare(*painted, *again).count, 0) << "a repaint differs from the first paint";

    const std::filesystem::path reference = referenceDir() / (name + ".png");
    const std::filesystem::path actual = outputDir() / (name + ".actual.png");
    const std::filesystem::path diff = outputDir() / (name + ".diff.png");
    std::filesystem::remove(actual);
    std::filesystem::remove(diff);
    const std::optional<image> expected = readReference(reference);
    if (updating()) {
      if (!expected || *expected != *painted) {
        writeImage(reference, *painted);
        std::printf("paint_images: wrote %s\n", reference.string().c_str());
      }
      continue;
    }
    if (!expected) {
      writeImage(actual, *painted);
      ADD_FAILURE() << reference.string() << " is missing or not an 8-bit RGB PNG; the paint is "
                    << actual.string() << " (KESTRO_PAINT_IMAGES_UPDATE=1 writes the references)";
      continue;
    }
    if (expected->width != painted->width || expected->height != painted->height) {
      writeImage(actual, *painted);
      ADD_FAILURE() << name << ": the paint is " << painted->width << " x " << painted->height
                    << ", the reference " << expected->width << " x " << expected->height
                    << "; the paint is " << actual.string();
      continue;
    }
    const difference d = compare(*expected, *painted);
    if (d.count == 0) continue;
    writeImage(actual, *painted);
    writeImage(diff, diffImage(*expected, *painted));
    ADD_FAILURE() << name << ": " << d.count << " pixels differ from the reference, within x "
                  << d.left << ".." << d.right << ", y " << d.top << ".." << d.bottom
                  << "; the paint is " << actual.string() << ", the diff " << diff.string();
  }
}

INSTANTIATE_TEST_SUITE_P(States, PaintImages, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<paintState>& state) {
                           std::string name = state.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A reference no state paints any more would pass unnoticed forever.
TEST(PaintImageFiles, EachReferenceBelongsToAStateAndDpi) {
  std::set<std::string> painted;
  for (const paintState& state : kStates) {
    for (const int dpi : kDpis) {
      painted.insert(std::string(state.name) + "-" + std::to_string(dpi) + ".png");
    }
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(referenceDir(), error)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(painted.contains(file)) << file << " is painted by no state";
  }
  EXPECT_FALSE(error) << referenceDir().string() << ": " << error.message();
}

}  // namespace
