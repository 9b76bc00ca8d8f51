// kestrotool power-outages LOG_FILE NOW: the outages a power log tells of.
// kestrotool battery-outlook SNAPSHOT_FILE NOW PERCENT SECONDS_LEFT [--failed]
// [--lang 0|1|2] [--sent NOTICES_FILE]: the battery line against a stored
// schedule. Times are printed in UTC.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "battery.hpp"
#include "command.hpp"
#include "files.hpp"
#include "notice_store.hpp"
#include "power_log.hpp"
#include "text.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kOutagesUsage = "LOG_FILE NOW";
constexpr std::string_view kOutlookUsage =
    "SNAPSHOT_FILE NOW PERCENT SECONDS_LEFT [--failed] [--lang 0|1|2] [--sent NOTICES_FILE]";

std::string utcText(instant t) {
  return formatRfc3339(t, std::chrono::seconds::zero(), true, true);
}

std::expected<std::string, error> runPowerOutages(args a) {
  if (a.size() != 2) return fail("usage: kestrotool power-outages " + std::string(kOutagesUsage));
  const auto now = parseRfc3339(a[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + a[1]);
  const auto bytes = readIfPresent(a[0]);
  if (!bytes) return std::unexpected(bytes.error());
  powerLog log;
  if (*bytes) {
    auto read = decodePowerLog(**bytes);
    if (!read) return fail("not a power log: " + a[0]);
    log = std::move(*read);
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const outage& o : powerOutages(log.Events, now->at)) {
    nlohmann::ordered_json item;
    item["from"] = utcText(o.from);
    item["fromExact"] = o.fromExact;
    item["to"] =
        isZero(o.to) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(utcText(o.to));
    item["toExact"] = o.toExact;
    item["ongoing"] = o.ongoing;
    item["how"] = o.battery ? "battery" : "stop";
    list.push_back(std::move(item));
  }
  nlohmann::ordered_json out;
  out["outages"] = std::move(list);
  return out.dump();
}

std::expected<std::string, error> runBatteryOutlook(args a) {
  std::vector<std::string> positional;
  bool failed = false;
  int lang = 0;
  std::optional<std::string> sentFile;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--failed") {
      failed = true;
    } else if (arg == "--sent" || arg == "--lang") {
      if (i + 1 == a.size()) return fail(arg + " needs a value");
      const std::string& value = a[++i];
      if (arg == "--sent") {
        sentFile = value;
      } else {
        const auto read = readDecimal<int>(value);
        if (!read || *read > 2) return fail("--lang is 0, 1 or 2: " + value);
        lang = *read;
      }
    } else if (arg.starts_with("--")) {
      return fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 4) {
    return fail("usage: kestrotool battery-outlook " + std::string(kOutlookUsage));
  }
  const auto now = parseRfc3339(positional[1]);
  if (!now) return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
  const auto percent = readDecimal<int>(positional[2], sign::allowed);
  if (!percent || *percent < -1 || *percent > 100) {
    return fail("PERCENT is -1 or 0 to 100: " + positional[2]);
  }
  const auto left = readDecimal<std::int64_t>(positional[3], sign::allowed);
  if (!left || *left < -1) return fail("SECONDS_LEFT is -1 or a whole number: " + positional[3]);

  const auto snap = readSnapshotFile(positional[0]);
  if (!snap) return std::unexpected(snap.error());
  const auto sent = readNoticesFile(sentFile);
  if (!sent) return std::unexpected(sent.error());

  const batteryView v = batteryOutlook(now->at, *percent, *left, failed, *sent, *snap, lang);
  const auto orNull = [](const auto& value, auto&& show) {
    return value ? nlohmann::ordered_json(show(*value)) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["end"] = orNull(v.end, utcText);
  out["left"] = orNull(v.left, [](std::int64_t s) { return s; });
  out["lasts"] = orNull(v.lasts, [](bool b) { return b; });
  out["title"] = v.title;
  out["detail"] = v.detail;
  out["key"] = orNull(v.key, [](const std::string& k) { return k; });
  out["warn"] = v.warn;
  return out.dump();
}

const command powerOutagesCommand{"power-outages", kOutagesUsage, runPowerOutages};
const command batteryOutlookCommand{"battery-outlook", kOutlookUsage, runBatteryOutlook};

}  // namespace
}  // namespace kestro::tool
