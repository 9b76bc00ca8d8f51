// kestrotool headline SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]:
// what the widget says about a snapshot at an instant. The group defaults to
// the snapshot's own; --group "" means none is chosen.
// kestrotool icon-text, with the same arguments: what the tray icon's
// countdown writes then, and the headline's kind.

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "files.hpp"
#include "headline.hpp"

namespace kestro::tool {
namespace {

// Both commands here share this argument list and one parser, runHeadline, which reads the options
// and the snapshot and computes the headline; each command then only picks the fields it prints as
// JSON. An error from the parser is passed on unchanged.
constexpr std::string_view kUsage =
    "SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]";

// The language travels with the headline because icon-text needs it again, for iconText, after the
// arguments have been parsed.
struct headlineRun {
  headlineText h;
  int lang = 0;
};

// Options may stand before, between or after the two positional arguments, and a repeated option
// keeps its last value. The name serves only the usage message, so each caller passes its own
// command name.
std::expected<headlineRun, error> runHeadline(const args& a, std::string_view name) {
  std::vector<std::string> positional;
  int lang = 0;
  // Optional, so that an absent --group can be told from --group "": only the absent one falls
  // back to the snapshot's group.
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
      // Advancing i here keeps the value from being read again as an argument. It is taken
      // whatever it looks like: "--group --failed" sets the group to "--failed" and leaves failed
      // false.
      const std::string& value = a[++i];
      if (arg == "--group") {
        group = value;
      } else if (value == "0" || value == "1" || value == "2") {
        // The check above admits a single digit only, so the subtraction gives 0 to 2: '2' - '0'
        // is 2.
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
  // Counted after the loop, so a bad option is reported before a wrong number of arguments.
  if (positional.size() != 2) {
    return fail("usage: kestrotool " + std::string(name) + " " + std::string(kUsage));
  }
  const auto now = parseRfc3339(positional[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
  // A missing file is the empty snapshot.
  const auto bytes = readIfPresent(positional[0]);
  // Only a failed read ends here; a missing file is a successful result holding no bytes, which
  // value_or turns into empty input for the decoder.
  if (!bytes) return std::unexpected(bytes.error());
  const snapshot snap = decodeSnapshot(bytes->value_or(""));
  return headlineRun{headline(group ? *group : snap.Queue, snap, fetching, failed, lang, now->at),
                     lang};
}

const command headlineCommand{"headline", kUsage, [](args a) -> std::expected<std::string, error> {
                                const auto run = runHeadline(a, "headline");
                                if (!run) return std::unexpected(run.error());
                                const headlineText& h = run->h;
                                // The ordered JSON type prints keys in the order they are
                                // assigned, so moving these lines changes the output.
                                nlohmann::ordered_json out;
                                out["label"] = h.label;
                                out["state"] = h.state;
                                out["title"] = h.title;
                                out["detail"] = h.detail;
                                out["kind"] = h.kind;
                                return out.dump();
                              }};

const command iconTextCommand{"icon-text", kUsage, [](args a) -> std::expected<std::string, error> {
                                const auto run = runHeadline(a, "icon-text");
                                if (!run) return std::unexpected(run.error());
                                nlohmann::ordered_json out;
                                // Uses the language the headline was built with, so the two cannot
                                // differ.
                                out["text"] = iconText(run->h, run->lang);
                                out["kind"] = run->h.kind;
                                return out.dump();
                              }};

}  // namespace
}  // namespace kestro::tool
