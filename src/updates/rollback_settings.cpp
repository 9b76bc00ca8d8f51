#include "rollback_settings.hpp"

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "storage.hpp"

namespace kestro {

namespace {

std::expected<void, error> makePrivateFolder(const filePath& dir) {
  if (auto parents = makeFolders(dir.parent_path()); !parents) return parents;
  auto made = makeNewFolder(dir, fileAccess::ownerOnly);
  if (made || made.error().kind != errorKind::exists) return made;
  // A folder left by an earlier backup is used as it is.
  if (const auto kind = entryAt(dir); kind && *kind == entryKind::folder) return {};
  return std::unexpected(fileError("mkdir", dir, EEXIST));
}

}  // namespace

std::expected<void, error> backupSettingsTo(const filePath& folder, const prefs& p) {
  if (folder.empty()) return fail("папка настроек недоступна");
  const std::string text = encodePrefs(p, 2);
  const filePath dir = folder / kRollbackSettingsFolder;
  if (auto made = makePrivateFolder(dir); !made) return made;

  std::random_device random;
  std::uniform_int_distribution<std::uint32_t> number;
  // A name that exists already is drawn again; the bound only keeps a
  // broken random source from looping for ever.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const filePath path = dir / ("settings-before-" + std::to_string(number(random)) + ".json");
    auto written = writeNewFile(path, text, fileAccess::ownerOnly);
    if (!written && written.error().kind == errorKind::exists) continue;
    return written;
  }
  return fail("create " + utf8Path(dir) + ": no free backup name");
}

std::expected<void, error> saveRollbackSettings(const prefs& p) {
  return backupSettingsTo(settingsDir(), p);
}

}  // namespace kestro
