#pragma once
// The JSON conventions of the settings folder's files, in one place: reading
// never throws and matches keys without regard to ASCII letter case, the last
// matching key winning; writing keeps keys in the order they were set and
// escapes texts the way these files have always been written.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "time.hpp"

namespace kestro {

using json = nlohmann::ordered_json;

// The document, or a discarded value (is_discarded()) when the text is not JSON.
json parseJson(std::string_view text);

// The value of `key` in `object`; nullptr when there is none or `object` is
// not an object.
const json* member(const json& object, std::string_view key);
// A string member's text; nullopt when absent or not a string.
[[nodiscard]] std::optional<std::string> textMember(const json& object, std::string_view key);
// A string member read as RFC 3339; nullopt when absent or unreadable.
[[nodiscard]] std::optional<parsedTime> timeMember(const json& object, std::string_view key);

// The value's text: compact with indent < 0, else indented by that many
// spaces per level. "<", ">", "&", U+2028 and U+2029 are written as \u
// escapes, and invalid UTF-8 as \ufffd.
std::string writeJson(const json& value, int indent = -1);
// One JSON string, quotes included, under the same rules.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace kestro
