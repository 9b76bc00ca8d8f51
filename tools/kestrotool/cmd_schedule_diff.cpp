// kestrotool schedule-diff OLD_SNAPSHOT_FILE NEW_SNAPSHOT_FILE NOW [--lang 0|1|2]
// [--sent NOTICES_FILE]: whether a download that replaced the old schedule
// with the new one at NOW announces a change, for which days, and the
// balloon's title and day lines (without the place line, which needs the
// settings, and not cut, which is the balloon's business).

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "files.hpp"
#include "notices.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "OLD_SNAPSHOT_FILE NEW_SNAPSHOT_FILE NOW [--lang 0|1|2] [--sent NOTICES_FILE]";

std::expected<std::string, error> runScheduleDiff(args a) {
  std::vector<std::string> positional;
  int lang = 0;
  std::optional<std::string> sentFile;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--lang" || arg == "--sent") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      const std::string& value = a[++i];
      if (arg == "--sent") {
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
  if (positional.size() != 3) return fail("usage: kestrotool schedule-diff " + std::string(kUsage));
  const auto now = parseRfc3339(positional[2]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[2]);
  const auto old = readSnapshotFile(positional[0]);
  if (!old) return std::unexpected(old.error());
  const auto fresh = readSnapshotFile(positional[1]);
  if (!fresh) return std::unexpected(fresh.error());
  const auto stored = readNoticesFile(sentFile);
  if (!stored) return std::unexpected(stored.error());
  const notices& sent = *stored;

  const std::vector<dayChange> days = scheduleChange(*old, *fresh, now->at, sent);
  nlohmann::ordered_json out;
  out["changed"] = !days.empty();
  if (!days.empty()) {
    out["days"] = nlohmann::ordered_json::array();
    for (const dayChange& d : days) {
      out["days"].push_back(
          {{"day", d.date}, {"key", d.key}, {"before", d.before}, {"after", d.after}});
    }
    const balloonText b = changeBalloon("", "", days, lang);
    out["title"] = b.title;
    out["text"] = changeLines(days, lang);
  }
  return out.dump();
}

const command scheduleDiffCommand{"schedule-diff", kUsage, runScheduleDiff};

}  // namespace
}  // namespace kestro::tool
