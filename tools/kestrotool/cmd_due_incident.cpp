// kestrotool due-incident PAGE_FILE REGION NOW [--lang 0|1|2] [--city KEY] [--sent NOTICES_FILE]:
// the emergency balloon a read of a region page at NOW is due to show, as
// the balloon receives it, for the settlement KEY (default "ladan").
// NOTICES_FILE is a store of balloons already shown, taken as it is.

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "files.hpp"
#include "incidents.hpp"
#include "notices.hpp"
#include "settings.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "PAGE_FILE REGION NOW [--lang 0|1|2] [--city KEY] [--sent NOTICES_FILE]";

std::expected<std::string, error> runDueIncident(args a) {
  std::vector<std::string> positional;
  int lang = 0;
  std::string cityKey = "ladan";
  std::optional<std::string> sentFile;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--lang" || arg == "--city" || arg == "--sent") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      const std::string& value = a[++i];
      if (arg == "--city") {
        cityKey = value;
      } else if (arg == "--sent") {
        sentFile = value;
      } else if (value == "0" || value == "1" || value == "2") {
        lang = value[0] - '0';
      } else {
        return fail("--lang must be 0, 1 or 2: " + value);
      }
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return fail("usage: kestrotool due-incident " + std::string(kUsage));
  const auto now = parseRfc3339(positional[2]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[2]);
  if (!lookup(cityKey).found) return fail("unknown settlement " + cityKey);
  const auto page = readIfPresent(positional[0]);
  if (!page) return std::unexpected(page.error());
  if (!*page) return fail("cannot open " + positional[0]);
  const auto data = parseIncidents(**page, positional[1], now->at);
  if (!data) return std::unexpected(data.error());
  const auto sent = readNoticesFile(sentFile);
  if (!sent) return std::unexpected(sent.error());

  const auto due = dueIncident(*data, now->at, *sent, name(city(cityKey), lang), lang);
  nlohmann::ordered_json out;
  out["found"] = due.has_value();
  if (due) {
    out["keys"] = due->keys;
    out["title"] = due->text.title;
    out["text"] = due->text.text;
  }
  return out.dump();
}

const command dueIncidentCommand{"due-incident", kUsage, runDueIncident};

}  // namespace
}  // namespace kestro::tool
