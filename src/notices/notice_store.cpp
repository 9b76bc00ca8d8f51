#include "notice_store.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "alert_leads.hpp"
#include "json.hpp"

namespace kestro {

namespace {

constexpr std::int64_t kNoticeLifetimeSeconds =
    std::chrono::seconds{std::chrono::hours{72}}.count();

std::int64_t unixSeconds(instant t) {
  return splitSeconds(t).whole.time_since_epoch().count();
}

}  // namespace

void recordShown(notices& sent, const std::vector<std::string>& keys, instant now) {
  for (const std::string& key : keys) sent[key] = unixSeconds(now);
  prune(sent, now);
}

void prune(notices& sent, instant now) {
  const std::int64_t oldest = unixSeconds(now) - kNoticeLifetimeSeconds;
  std::erase_if(sent, [oldest](const auto& entry) { return entry.second < oldest; });
}

void migrateLegacy(notices& sent, int legacyLead) {
  if (legacyLead < 1 || legacyLead > kMaxAlertLead) return;
  notices perLead;
  for (const auto& [key, shown] : sent) {
    if (std::ranges::count(key, '/') == 2) {
      perLead.emplace(key + "/" + std::to_string(legacyLead), shown);
    }
  }
  sent.merge(perLead);  // keys already present keep their value
}

namespace {

// A JSON number that is a whole number of signed 64-bit range; 1.7e9 is one.
std::optional<std::int64_t> wholeNumber(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 is exact as a double; NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d >= -kLimit && d < kLimit) || std::trunc(d) != d) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

std::optional<notices> decodeNotices(std::string_view bytes) {
  const json document = parseJson(bytes);
  if (!document.is_object()) return std::nullopt;
  // A member that is not a whole number is left out rather than failing the
  // file: failing would throw away every good entry with it and let those
  // reminders show again.
  notices sent;
  for (const auto& [key, value] : document.items()) {
    if (const auto shown = wholeNumber(value)) sent[key] = *shown;
  }
  return sent;
}

std::string encodeNotices(const notices& sent) {
  json out = json::object();
  for (const auto& [key, shown] : sent) out[key] = shown;
  return writeJson(out);
}
}  // namespace kestro
