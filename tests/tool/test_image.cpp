// kestro_test_image OUT TAIL: writes the smallest Windows x64 image the
// program accepts, followed by the text TAIL (a release marker, for one).

#include <cstdio>
#include <string>

#include "update_packages.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kestro_test_image OUT TAIL\n", stderr);
    return 2;
  }
  const std::string image = kestro::testing::peImage(argv[2]);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
