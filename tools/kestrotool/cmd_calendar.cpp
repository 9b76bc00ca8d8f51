// kestrotool calendar FEED_FILE REGION GROUP: the slots of one group in a
// calendar feed, as the "Slots" array of the snapshot file.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "command.hpp"
#include "schedule.hpp"

namespace kestro::tool {
namespace {
const command calendarCommand{
    "calendar", "FEED_FILE REGION GROUP", [](args a) -> std::expected<std::string, error> {
      if (a.size() != 3) return fail("usage: kestrotool calendar FEED_FILE REGION GROUP");
      std::ifstream in(a[0], std::ios::binary);
      if (!in) return fail("cannot open " + a[0]);
      const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (in.bad()) return fail("cannot read " + a[0]);
      auto slots = parseCalendar(body, a[1], a[2]);
      if (!slots) return std::unexpected(slots.error());
      const snapshot snap{a[1], a[2], kNoTime, std::move(*slots)};
      return nlohmann::ordered_json::parse(encodeSnapshot(snap))["Slots"].dump();
    }};
}  // namespace
}  // namespace kestro::tool
