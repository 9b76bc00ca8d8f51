// libFuzzer target for the Windows x64 image test: it reads only inside the
// bytes (the sanitizers watch a copy of exactly that size), and what it
// accepts has every header field where the test looked for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that a read one past the end is caught.
  const auto copy = std::make_unique<char[]>(size);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::string_view bytes(copy.get(), size);
  if (!kestro::validUpdateEXE(bytes)) return 0;

  const auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);  // little-endian host
    return value;
  };
  const auto u16 = [&](std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
  };
  if (size < 64 || bytes.substr(0, 2) != "MZ") std::abort();
  const std::uint32_t pe = u32(60);
  if (pe < 64 || std::uint64_t{pe} + 26 > size) std::abort();
  if (u32(pe) != 0x00004550 || u16(pe + 4) != 0x8664 || u16(pe + 24) != 0x020B) std::abort();
  return 0;
}
