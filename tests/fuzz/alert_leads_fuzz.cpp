// libFuzzer target for the lead times typed into the reminder dialog: an
// accepted text always gives a list in normal form (ascending, no repeats,
// 1 to 180 minutes, at most twelve), and a refused one one of the three
// known errors.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notices.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto leads = readAlertLeads(text);
  if (!leads) {
    const std::string& e = leads.error().text;
    if (e != "invalid reminder count" && e != "invalid number" &&
        e != "invalid reminder duration") {
      std::abort();
    }
    return 0;
  }
  if (leads->size() > 12) std::abort();
  if (std::ranges::adjacent_find(*leads, std::ranges::greater_equal{}) != leads->end())
    std::abort();
  if (!leads->empty() && (leads->front() < 1 || leads->back() > 180)) std::abort();
  return 0;
}
