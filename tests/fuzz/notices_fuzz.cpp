// libFuzzer target for the store of reminders already shown: whatever a
// damaged or foreign file holds, what was read survives writing and reading
// back unchanged, and the written bytes are a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "notice_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = decodeNotices(text);
  if (!read) return 0;

  const std::string saved = encodeNotices(*read);
  const auto again = decodeNotices(saved);
  if (!again || *again != *read) std::abort();
  if (encodeNotices(*again) != saved) std::abort();
  return 0;
}
