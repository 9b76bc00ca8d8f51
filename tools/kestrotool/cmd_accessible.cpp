// kestrotool accessible SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2]
//   [--panel main|settings|themes|groups]:
// what a screen reader is told about a panel showing the snapshot at an
// instant, in reading order. The group is the snapshot's own.

#include <nlohmann/json.hpp>
#include <vector>

#include "accessible.hpp"
#include "command.hpp"
#include "files.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2] [--panel main|settings|themes|groups]";

std::expected<std::string, error> run(args a) {
  std::vector<std::string> positional;
  int lang = 0, tab = 0;
  panelKind kind = panelKind::main;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--lang" || arg == "--tab" || arg == "--panel") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      const std::string& value = a[++i];
      if (arg == "--panel") {
        if (value == "main") {
          kind = panelKind::main;
        } else if (value == "settings") {
          kind = panelKind::settings;
        } else if (value == "themes") {
          kind = panelKind::themes;
        } else if (value == "groups") {
          kind = panelKind::groups;
        } else {
          return fail("--panel must be main, settings, themes or groups: " + value);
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
                       .focus = noFocus};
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
