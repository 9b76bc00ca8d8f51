// libFuzzer target for the calendar feed parser: no crash, no sanitizer
// report, and every accepted feed keeps the promises of its slot list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "schedule.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto slots = parseCalendar(body, "kyiv", "3.1");
  if (!slots) {
    if (slots.error().text.empty()) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < slots->size(); ++i) {
    const slot& s = (*slots)[i];
    if (!(s.End > s.Start)) std::abort();
    if (i == 0) continue;
    const slot& before = (*slots)[i - 1];
    if (s.Start < before.Start) std::abort();
    // Neighbours of one kind neither overlap nor touch.
    if (s.Possible == before.Possible && s.Start <= before.End) std::abort();
  }
  return 0;
}
