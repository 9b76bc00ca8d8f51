// kestrotool retry-after VALUE NOW: the moment a Retry-After value allows the
// next request, NOW and the result in RFC 3339.

#include <nlohmann/json.hpp>

#include "command.hpp"
#include "time.hpp"

namespace kestro::tool {
namespace {
const command retryAfterCommand{
    "retry-after", "VALUE NOW", [](args a) -> std::expected<std::string, error> {
      if (a.size() != 2) return fail("usage: kestrotool retry-after VALUE NOW");
      const auto now = parseRfc3339(a[1]);
      if (!now) return fail("NOW is not an RFC 3339 date-time: " + a[1]);
      const instant at = retryAt(a[0], now->at);
      // Written in the zone NOW was given in.
      return nlohmann::json(formatRfc3339(at, now->offset, now->utc, true)).dump();
    }};
}  // namespace
}  // namespace kestro::tool
