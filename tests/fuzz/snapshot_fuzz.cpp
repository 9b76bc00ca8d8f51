// libFuzzer target for the snapshot file reader: whatever a damaged or
// foreign file holds, what was read survives writing and reading back
// unchanged, and the written bytes are a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "schedule.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const snapshot read = decodeSnapshot(text);
  for (const slot& s : read.Slots) {
    if (isZero(s.Start) || isZero(s.End)) std::abort();
  }

  const std::string saved = encodeSnapshot(read);
  const snapshot again = decodeSnapshot(saved);
  if (!(again == read)) std::abort();
  if (encodeSnapshot(again) != saved) std::abort();
  return 0;
}
