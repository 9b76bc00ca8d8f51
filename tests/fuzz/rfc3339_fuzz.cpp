// libFuzzer target for RFC 3339 times. The whole input is read as a time,
// which written back in its own form must read as the same instant. Inputs of
// 13 bytes or more also give an instant (8 bytes), an offset in seconds
// (4 bytes) and the "Z" and fraction choices (1 byte) to write.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "time.hpp"

namespace {

using namespace std::chrono;
using namespace kestro;

void checkReadBack(std::string_view text, instant at, seconds offset, bool utc) {
  const auto back = parseRfc3339(text);
  if (!back || back->at != at || back->utc != utc) std::abort();
  if (!utc && back->offset != duration_cast<minutes>(offset)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto read = parseRfc3339(text)) {
    if (isZero(read->at)) std::abort();
    if (read->utc && read->offset != seconds::zero()) std::abort();
    checkReadBack(formatRfc3339(read->at, read->offset, read->utc, true), read->at, read->offset,
                  read->utc);
  }

  std::int64_t ticks = 0;
  std::int32_t offsetSeconds = 0;
  if (size < sizeof ticks + sizeof offsetSeconds + 1) return 0;
  std::memcpy(&ticks, data, sizeof ticks);
  std::memcpy(&offsetSeconds, data + sizeof ticks, sizeof offsetSeconds);
  const std::uint8_t choices = data[sizeof ticks + sizeof offsetSeconds];
  const instant at{nanoseconds{ticks}};
  const seconds offset{offsetSeconds};
  const bool useZ = (choices & 1) != 0;
  const bool fraction = (choices & 2) != 0;

  // Any instant and offset can be written, kNoTime included.
  const std::string written = formatRfc3339(at, offset, useZ, fraction);
  // Real instants at offsets RFC 3339 can express read back exactly; without
  // the fraction, as their whole second when that lies inside the range.
  if (isZero(at) || (!useZ && abs(offset) >= hours{24})) return 0;
  if (fraction) {
    checkReadBack(written, at, offset, useZ);
  } else if (const auto whole = floor<seconds>(at); whole >= ceil<seconds>(kEarliest)) {
    checkReadBack(written, instant{whole}, offset, useZ);
  }
  return 0;
}
