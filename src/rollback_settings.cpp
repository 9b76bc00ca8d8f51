#include "rollback_settings.hpp"

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "storage.hpp"

namespace kestro {

namespace fs = std::filesystem;

namespace {

// The backup folder is made owner-only where the portable layer can say so;
// on Windows it takes the access of the per-user folder it lies in.
std::expected<void, error> makePrivateFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (ec) return std::unexpected(fileError("mkdir", dir.parent_path(), ec.value()));
#ifdef _WIN32
  const int made = _wmkdir(dir.c_str());
#else
  const int made = ::mkdir(dir.c_str(), 0700);
#endif
  const int code = errno;
  if (made != 0 && !(code == EEXIST && fs::is_directory(dir, ec))) {
    return std::unexpected(fileError("mkdir", dir, code));
  }
  return {};
}

int createExclusive(const fs::path& path) {
#ifdef _WIN32
  return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
#endif
}

// Writes everything and flushes it to the disk; the errno of the first
// failure, 0 on success. The file is closed either way.
int writeAndClose(int fd, std::string_view bytes) {
  int failure = 0;
  while (failure == 0 && !bytes.empty()) {
#ifdef _WIN32
    const int written = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
#endif
    if (written <= 0) {
      failure = written < 0 ? errno : EIO;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
#ifdef _WIN32
  if (failure == 0 && _commit(fd) != 0) failure = errno;
  if (_close(fd) != 0 && failure == 0) failure = errno;
#else
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
#endif
  return failure;
}

}  // namespace

std::expected<void, error> backupSettingsTo(const fs::path& folder, const prefs& p) {
  if (folder.empty()) return fail("папка настроек недоступна");
  const std::string text = encodePrefs(p, 2);
  const fs::path dir = folder / kRollbackSettingsFolder;
  if (auto made = makePrivateFolder(dir); !made) return made;

  std::random_device random;
  std::uniform_int_distribution<std::uint32_t> number;
  // A name that exists already is drawn again; the bound only keeps a
  // broken random source from looping for ever.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path path = dir / ("settings-before-" + std::to_string(number(random)) + ".json");
    const int fd = createExclusive(path);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::unexpected(fileError("create", path, errno));
    if (const int failure = writeAndClose(fd, text); failure != 0) {
      std::error_code ignored;
      fs::remove(path, ignored);
      return std::unexpected(fileError("write", path, failure));
    }
    return {};
  }
  return fail("create " + utf8Path(dir) + ": no free backup name");
}

std::expected<void, error> saveRollbackSettings(const prefs& p) {
  return backupSettingsTo(settingsDir(), p);
}

}  // namespace kestro
