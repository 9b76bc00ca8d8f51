/*
 * Keeps small whole files in one settings folder and wraps the POSIX file calls this takes. Saving
 * checks the read-only bit, makes the folder, writes a temporary file and renames it over the
 * target, in that order; loading reads the target in one go. Both end silently on failure, while
 * most calls beneath them hand back std::expected with an error built from errno. Only the counter
 * and generators behind the temporary names live on between calls.
 */
#include "storage.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <cstdlib>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
extern char** environ;
#endif

#include "text.hpp"

namespace kestro {

namespace {

constexpr std::string_view kFolderName = "KestroTray";

// No separator can pass, so a name cannot lead out of the folder. The length 4 keeps the NUL in
// the set, where a plain literal would end before it.
bool bareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// A random part for temporary names, unique within the process even when
// two threads write at the same moment.
std::string randomPart() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[40];
  // The first part has a fixed 16 digits, so different counter values give different names even if
  // two generators draw the same number. At most 32 characters and the NUL go into the 40.
  std::snprintf(text, sizeof text, "%016llx%llx", static_cast<unsigned long long>(generator()),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return text;
}

filePath settingsFile(std::string_view fileName) {
  if (!bareName(fileName)) return {};
  filePath dir = settingsDir();
  if (dir.empty()) return {};
  return dir / pathFromUtf8(fileName);
}

}  // namespace

filePath pathFromUtf8(std::string_view text) {
  return filePath(text);
}

filePath settingsDir() {
#ifdef _WIN32
  // Windows matches environment names without regard to case.
  const wchar_t* value = _wgetenv(L"AppData");
  if (value == nullptr || *value == L'\0') return {};
  return filePath(value) / pathFromUtf8(kFolderName);
#else
  // The exact spelling wins wherever it stands; otherwise the first match in another case is
  // taken. With APPDATA=/a before AppData=/b the result is under /b, and an empty AppData still
  // hides APPDATA.
  const char* found = nullptr;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view variable(*entry);
    auto equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = variable.substr(0, equals);
    if (name == "AppData") {
      found = *entry + equals + 1;
      break;
    }
    if (found == nullptr && equalsIgnoringAsciiCase(name, "AppData")) found = *entry + equals + 1;
  }
  if (found == nullptr || *found == '\0') return {};
  return filePath(found) / pathFromUtf8(kFolderName);
#endif
}

void persist(std::string_view fileName, std::string_view bytes) {
  try {
    const filePath target = settingsFile(fileName);
    if (target.empty()) return;
    // A rename would replace a read-only file on Linux; the user's choice to
    // protect it counts on every platform.
    if (readOnlyFile(target)) return;
    if (!makeFolders(target.parent_path())) return;

    for (int attempt = 0; attempt < 8; ++attempt) {
      // In the target's own folder, because rename cannot cross file systems.
      const filePath temporary = target.parent_path() / pathFromUtf8("." + std::string(fileName) +
                                                                     "." + randomPart() + ".tmp");
      // Flushed before the rename, so that a power cut cannot leave an empty
      // file under the real name.
      if (const auto written = writeNewFile(temporary, bytes, fileAccess::inherited); !written) {
        // Name taken by another file: draw again. Other failures repeat the same way.
        if (written.error().kind == errorKind::exists) continue;
        return;
      }
      if (!replaceFile(temporary, target)) removeFile(temporary);
      return;
    }
  } catch (const std::exception&) {
    // Memory: the write is simply skipped.
  }
}

std::string restore(std::string_view fileName) {
  try {
    const filePath path = settingsFile(fileName);
    if (path.empty()) return {};
    auto bytes = readWholeFile(path);
    return bytes ? std::move(*bytes) : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

// Climbs to the nearest folder that exists and makes the rest on the way back: with only /a there,
// /a/b/c makes /a/b first.
std::expected<void, error> makeFolders(const filePath& path) {
  const auto kind = entryAt(path);
  if (!kind) return std::unexpected(kind.error());
  if (*kind == entryKind::folder) return {};
  if (*kind == entryKind::missing) {
    const filePath parent = path.parent_path();
    // A root is its own parent and a one-part relative path has an empty one; both end the
    // recursion.
    if (!parent.empty() && parent != path) {
      if (auto made = makeFolders(parent); !made) return made;
    }
    auto made = makeNewFolder(path, fileAccess::inherited);
    // Another process may have made it in the meantime.
    if (made || made.error().kind != errorKind::exists) return made;
  }
  // Reached when the name was taken, from the start or by a race just lost; only a folder there
  // now counts as success.
  const auto now = entryAt(path);
  if (now && *now == entryKind::folder) return {};
  return std::unexpected(fileError("mkdir", path, EEXIST));
}

// The Windows build's is in storage_windows.cpp, with the UTF-16 conversion.
#ifndef _WIN32
std::string utf8Path(const filePath& path) {
  return path.native();
}
#endif

error fileError(std::string_view call, const filePath& path, int code) {
  return {std::string(call) + " " + utf8Path(path) + ": " + std::generic_category().message(code)};
}

// The Windows build has its own, in storage_windows.cpp, which can give a
// new file an access list.
#ifndef _WIN32

namespace {

// Marks only EEXIST, which persist and makeFolders branch on. `code` is a copy of errno, so
// building the message cannot change it.
std::unexpected<error> failure(std::string_view call, const filePath& path, int code) {
  error problem = fileError(call, path, code);
  if (code == EEXIST) problem.kind = errorKind::exists;
  return std::unexpected(std::move(problem));
}

}  // namespace

std::expected<void, error> writeNewFile(const filePath& path, std::string_view bytes,
                                        fileAccess access) {
  const mode_t mode = access == fileAccess::ownerOnly ? 0600 : 0666;
  // O_EXCL makes the check for a taken name and the creation one step, so two writers never share
  // a file.
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return failure("create", path, errno);
  int problem = 0;
  while (problem == 0 && !bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno, so EIO stands in and the loop ends.
      problem = written < 0 ? errno : EIO;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (problem == 0 && ::fsync(fd) != 0) problem = errno;
  // Closed whatever happened before, but the first error is the one reported.
  if (::close(fd) != 0 && problem == 0) problem = errno;
  if (problem == 0) return {};
  ::unlink(path.c_str());
  return failure("write", path, problem);
}

std::expected<void, error> makeNewFolder(const filePath& path, fileAccess access) {
  const mode_t mode = access == fileAccess::ownerOnly ? 0700 : 0777;
  if (::mkdir(path.c_str(), mode) != 0) return failure("mkdir", path, errno);
  return {};
}

std::expected<entryKind, error> entryAt(const filePath& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a parent is no folder: makeFolders on /a/f/x, where f is a regular file,
    // gets `missing`, climbs to f and fails there.
    if (errno == ENOENT || errno == ENOTDIR) return entryKind::missing;
    return failure("stat", path, errno);
  }
  if (S_ISREG(info.st_mode)) return entryKind::regular;
  if (S_ISDIR(info.st_mode)) return entryKind::folder;
  return entryKind::other;
}

std::expected<std::string, error> readWholeFile(const filePath& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is then checked on
  // the descriptor, so the entry cannot be swapped in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return failure("open", path, errno);
  struct stat info {};
  std::string bytes;
  int problem = ::fstat(fd, &info) != 0 ? errno : 0;
  if (problem == 0 && !S_ISREG(info.st_mode)) problem = EISDIR;
  char buffer[8192];
  while (problem == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = errno;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (problem != 0) return failure("read", path, problem);
  return bytes;
}

std::expected<void, error> replaceFile(const filePath& from, const filePath& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failure("rename", from, errno);
  return {};
}

void removeFile(const filePath& path) {
  ::unlink(path.c_str());
}

bool readOnlyFile(const filePath& path) {
  struct stat info {};
  // Follows links, unlike entryAt. A missing file is not read-only, so a first write goes ahead;
  // testing the mode bit also holds for root, whom the system would let write.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

#endif

}  // namespace kestro
