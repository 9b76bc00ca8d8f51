// libFuzzer target for Retry-After: the first 8 bytes are the clock reading
// (any instant of the range, its ends included), the rest the header value.
// The answer always lies after now, except at the very end of the range
// where there is no later moment.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  std::int64_t ticks = 0;
  const std::size_t head = std::min<std::size_t>(size, sizeof ticks);
  std::memcpy(&ticks, data, head);
  // kNoTime marks an unset moment and is never a clock reading.
  const instant now = ticks == kNoTime.time_since_epoch().count()
                          ? kEarliest
                          : instant{std::chrono::nanoseconds{ticks}};
  const std::string_view value(reinterpret_cast<const char*>(data) + head, size - head);

  const instant at = retryAt(value, now);
  if (now == kLatest ? at != kLatest : at <= now) std::abort();
  return 0;
}
