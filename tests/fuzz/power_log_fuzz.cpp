// libFuzzer target for the power log file, which a crash or a hand can
// damage: whatever it holds, reading never fails badly, what was read
// survives writing and reading back unchanged, the written bytes are a fixed
// point, and the outages and views of it are computed without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "power_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = decodePowerLog(text);
  if (!read) return 0;

  const std::string saved = encodePowerLog(*read);
  const auto again = decodePowerLog(saved);
  if (!again || *again != *read) std::abort();
  if (encodePowerLog(*again) != saved) std::abort();

  const instant now = clampToInstant(std::chrono::sys_seconds{std::chrono::seconds{1740830400}});
  const auto outages = powerOutages(read->Events, now);
  for (const outage& o : outages) {
    if (!isZero(o.to) && o.to < o.from) std::abort();
  }
  (void)weekRows(*read, outages, now, 2);
  (void)outagesCsv(outages, *read, 0);
  return 0;
}
