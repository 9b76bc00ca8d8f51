#pragma once
// A copy of the settings, written before a rollback or an automatic install:
// an older version may not know newer settings and may rewrite the file.

#include <expected>
#include <string_view>

#include "error.hpp"
#include "file_path.hpp"
#include "settings.hpp"

namespace kestro {

inline constexpr std::string_view kRollbackSettingsFolder = "rollback-settings";

// Writes the record, indented, to a new file "settings-before-<random>.json"
// in "rollback-settings" under `folder` (created owner-only when missing).
// Backups are never replaced or deleted; a failure leaves no partial file.
[[nodiscard]] std::expected<void, error> backupSettingsTo(const filePath& folder, const prefs& p);
// The same in the settings folder, for the preferences in force.
[[nodiscard]] std::expected<void, error> saveRollbackSettings(const prefs& p);

}  // namespace kestro
