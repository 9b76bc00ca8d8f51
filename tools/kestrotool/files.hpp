#pragma once
// Reading the files that commands take as input.

#include <expected>
#include <optional>
#include <string>

#include "error.hpp"
#include "notice_store.hpp"
#include "schedule.hpp"

namespace kestro::tool {

// The file's bytes; nullopt when there is no such file, as the program treats
// a missing cache or store. A path that exists but cannot be read is an error.
std::expected<std::optional<std::string>, error> readIfPresent(const std::string& path);

// A snapshot in the cache file's form; a missing file is the empty snapshot.
std::expected<snapshot, error> readSnapshotFile(const std::string& path);
// A store of reminders shown, taken as it is (not pruned); no path (no
// --sent) or a missing file is an empty store, and one that is not a JSON
// object of them an error.
std::expected<notices, error> readNoticesFile(const std::optional<std::string>& path);

// An instant as the commands print it: RFC 3339 in UTC with "Z".
std::string utcText(instant t);

}  // namespace kestro::tool
