// kestrotool due-return SNAPSHOT_FILE NOW MINUTES [--failed] [--sent NOTICES_FILE]:
// the reminder before power returns that is due at NOW for a stored schedule,
// MINUTES before an outage's end (0 for off); NOTICES_FILE is a store of
// reminders already shown, taken as it is (not pruned). Times are printed in UTC.

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "files.hpp"
#include "notices.hpp"
#include "text.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage = "SNAPSHOT_FILE NOW MINUTES [--failed] [--sent NOTICES_FILE]";

std::expected<std::string, error> runDueReturn(args a) {
  std::vector<std::string> positional;
  bool failed = false;
  std::optional<std::string> sentFile;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--failed") {
      failed = true;
    } else if (arg == "--sent") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      sentFile = a[++i];
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return fail("usage: kestrotool due-return " + std::string(kUsage));
  const auto now = parseRfc3339(positional[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
  // The settings' own range: 0 (off) or 1 to 180.
  const auto minutes = readDecimal<int>(trimAsciiSpace(positional[2]));
  if (!minutes || *minutes > 180) {
    return fail("MINUTES must be a whole number from 0 to 180: " + positional[2]);
  }

  const auto snap = readSnapshotFile(positional[0]);
  if (!snap) return std::unexpected(snap.error());
  const auto stored = readNoticesFile(sentFile);
  if (!stored) return std::unexpected(stored.error());
  const notices& sent = *stored;

  const auto due = dueReturn(now->at, *minutes, failed, sent, *snap);
  nlohmann::ordered_json out;
  out["found"] = due.has_value();
  if (due) {
    out["key"] = due->key;
    out["at"] = utcText(due->at);
    out["start"] = utcText(due->s.Start);
    out["end"] = utcText(due->s.End);
  }
  return out.dump();
}

const command dueReturnCommand{"due-return", kUsage, runDueReturn};

}  // namespace
}  // namespace kestro::tool
