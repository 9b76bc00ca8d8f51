// kestrotool headline SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]:
// what the widget says about a snapshot at an instant. The group defaults to
// the snapshot's own; --group "" means none is chosen.

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "files.hpp"
#include "headline.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]";

const command headlineCommand{"headline", kUsage, [](args a) -> std::expected<std::string, error> {
                                std::vector<std::string> positional;
                                int lang = 0;
                                std::optional<std::string> group;
                                bool fetching = false;
                                bool failed = false;
                                for (std::size_t i = 0; i < a.size(); ++i) {
                                  const std::string& arg = a[i];
                                  if (arg == "--fetching") {
                                    fetching = true;
                                  } else if (arg == "--failed") {
                                    failed = true;
                                  } else if (arg == "--lang" || arg == "--group") {
                                    if (i + 1 == a.size()) return fail(arg + " needs a value");
                                    const std::string& value = a[++i];
                                    if (arg == "--group") {
                                      group = value;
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
                                if (positional.size() != 2)
                                  return fail("usage: kestrotool headline " + std::string(kUsage));
                                const auto now = parseRfc3339(positional[1]);
                                if (!now)
                                  return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
                                // A missing file is the empty snapshot.
                                const auto bytes = readIfPresent(positional[0]);
                                if (!bytes) return std::unexpected(bytes.error());
                                const snapshot snap = decodeSnapshot(bytes->value_or(""));

                                const headlineText h = headline(group ? *group : snap.Queue, snap,
                                                                fetching, failed, lang, now->at);
                                nlohmann::ordered_json out;
                                out["label"] = h.label;
                                out["state"] = h.state;
                                out["title"] = h.title;
                                out["detail"] = h.detail;
                                out["kind"] = h.kind;
                                return out.dump();
                              }};

}  // namespace
}  // namespace kestro::tool
