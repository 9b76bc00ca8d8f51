// kestrotool due-notice SNAPSHOT_FILE NOW LEADS [--failed] [--sent NOTICES_FILE]:
// the reminder due at NOW for a stored schedule. LEADS lists lead times in
// minutes separated by commas ("" for none) and is put in normal form as the
// settings are; NOTICES_FILE is a store of reminders already shown, taken as
// it is (not pruned). Times are printed in UTC.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "alert_leads.hpp"
#include "command.hpp"
#include "files.hpp"
#include "notices.hpp"
#include "text.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage = "SNAPSHOT_FILE NOW LEADS [--failed] [--sent NOTICES_FILE]";

// "5,15,60", with blanks around the items and empty items allowed.
std::expected<std::vector<int>, error> readLeadList(std::string_view text) {
  std::vector<int> leads;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = trimAsciiSpace(text.substr(0, comma));
    if (!item.empty()) {
      const auto value = readDecimal<std::int64_t>(item, sign::allowed);
      if (!value)
        return fail("LEADS holds something other than a whole number: " + std::string(item));
      // Out of the int range is out of the lead range too, and dropped with it.
      leads.push_back(static_cast<int>(std::clamp<std::int64_t>(*value, INT_MIN, INT_MAX)));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return cleanAlertLeads(leads);
}

std::expected<std::string, error> runDueNotice(args a) {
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
  if (positional.size() != 3) return fail("usage: kestrotool due-notice " + std::string(kUsage));
  const auto now = parseRfc3339(positional[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
  const auto leads = readLeadList(positional[2]);
  if (!leads) return std::unexpected(leads.error());

  // A missing file is the empty snapshot, and a missing store one without
  // entries, as the program treats them.
  const auto snap = readSnapshotFile(positional[0]);
  if (!snap) return std::unexpected(snap.error());
  const auto stored = readNoticesFile(sentFile);
  if (!stored) return std::unexpected(stored.error());
  const notices& sent = *stored;

  const auto due = dueNotice(now->at, *leads, failed, sent, *snap);
  nlohmann::ordered_json out;
  out["found"] = due.has_value();
  if (due) {
    out["key"] = due->key;
    out["lead"] = due->lead;
    out["at"] = utcText(due->at);
    out["start"] = utcText(due->s.Start);
    out["end"] = utcText(due->s.End);
  }
  return out.dump();
}

const command dueNoticeCommand{"due-notice", kUsage, runDueNotice};

}  // namespace
}  // namespace kestro::tool
