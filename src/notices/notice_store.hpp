#pragma once
// The record of the balloons already shown, kept in the settings folder so
// that none shows twice, across restarts too: key -> Unix seconds when shown.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "time.hpp"

namespace kestro {

using notices = std::map<std::string, std::int64_t>;
inline constexpr std::string_view kNoticesFile = "outage-notices-v2.json";
inline constexpr std::string_view kLegacyNoticesFile = "outage-notices-v1.json";

// Records `keys` as shown at `now`, then prunes.
void recordShown(notices& sent, const std::vector<std::string>& keys, instant now);
// Drops what was shown more than 72 hours before now.
void prune(notices& sent, instant now);
// Gives each three-part key of the older store a copy with the older single
// lead time appended.
void migrateLegacy(notices& sent, int legacyLead);
// The store's file: one JSON object of whole numbers. nullopt when the text is
// not a JSON object; members that are not whole numbers are left out.
std::optional<notices> decodeNotices(std::string_view bytes);
std::string encodeNotices(const notices& sent);

}  // namespace kestro
