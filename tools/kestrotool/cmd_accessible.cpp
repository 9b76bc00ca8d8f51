// kestrotool accessible SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2]
//   [--panel main|settings|themes|groups|week] [--log FILE]:
// what a screen reader is told about a panel showing the snapshot at an
// instant, in reading order. The group is the snapshot's own; the power log
// (the week view's days, the main panel's strip) is the file the program
// keeps, or an empty one without --log.

#include <nlohmann/json.hpp>
#include <vector>

#include "accessible.hpp"
#include "command.hpp"
#include "files.hpp"
#include "power_log.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2] [--panel main|settings|themes|groups|week] "
    "[--log FILE]";

// Unlike the snapshot, a log named on the command line must be there.
std::expected<powerLog, error> readLogFile(const std::string& path) {
  const auto bytes = readIfPresent(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return fail("cannot read " + path + ": no such file");
  auto log = decodePowerLog(**bytes);
  if (!log) return fail("not a power log: " + path);
  return std::move(*log);
}

std::expected<std::string, error> run(args a) {
  std::vector<std::string> positional;
  int lang = 0, tab = 0;
  panelKind kind = panelKind::main;
  powerLog log;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--lang" || arg == "--tab" || arg == "--panel" || arg == "--log") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      const std::string& value = a[++i];
      if (arg == "--log") {
        auto read = readLogFile(value);
        if (!read) return std::unexpected(read.error());
        log = std::move(*read);
      } else if (arg == "--panel") {
        if (value == "main") {
          kind = panelKind::main;
        } else if (value == "settings") {
          kind = panelKind::settings;
        } else if (value == "themes") {
          kind = panelKind::themes;
        } else if (value == "groups") {
          kind = panelKind::groups;
        } else if (value == "week") {
          kind = panelKind::week;
        } else {
          return fail("--panel must be main, settings, themes, groups or week: " + value);
        }
      } else if (value == "0" || value == "1" || value == "2") {
        (arg == "--lang" ? lang : tab) = value[0] - '0';
      } else {
        return fail(arg + " must be 0, 1 or 2: " + value);
      }
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return fail("usage: kestrotool accessible " + std::string(kUsage));
  const auto now = parseRfc3339(positional[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
  // A missing file is the empty snapshot.
  const auto bytes = readIfPresent(positional[0]);
  if (!bytes) return std::unexpected(bytes.error());

  scheduleState schedule;
  schedule.currentSnapshot = decodeSnapshot(bytes->value_or(""));
  prefs settings;
  settings.Lang = lang;
  const incidentState incidents;
  // Nothing has the keyboard focus: field 0 of the main panel, cell −1 of the others.
  const int noFocus = kind == panelKind::main ? 0 : -1;
  const panelInputs in{.panel = {kind, tab},
                       .lang = lang,
                       .now = now->at,
                       .settings = settings,
                       .group = schedule.currentSnapshot.Queue,
                       .schedule = schedule,
                       .incidents = incidents,
                       .focus = noFocus,
                       .log = &log};
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const panelElement& e : accessibleTree(in)) {
    nlohmann::ordered_json element;
    element["role"] = accRoleName(e.role);
    element["name"] = e.name;
    element["states"] = nlohmann::ordered_json::array();
    for (const std::string_view state : accStateNames(e.states)) element["states"].push_back(state);
    element["rect"] = {e.rect.x, e.rect.y, e.rect.w, e.rect.h};
    out.push_back(std::move(element));
  }
  return out.dump();
}

const command accessibleCommand{"accessible", kUsage, run};

}  // namespace
}  // namespace kestro::tool
