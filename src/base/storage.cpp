#include "storage.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <cstdlib>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
extern char** environ;
#endif

#include "text.hpp"

namespace kestro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderName = "KestroTray";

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
  std::snprintf(text, sizeof text, "%016llx%llx", static_cast<unsigned long long>(generator()),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return text;
}

fs::path filePath(std::string_view fileName) {
  if (!bareName(fileName)) return {};
  fs::path dir = settingsDir();
  if (dir.empty()) return {};
  return dir / pathFromUtf8(fileName);
}

}  // namespace

fs::path pathFromUtf8(std::string_view text) {
  std::u8string utf8(text.size(), u8'\0');
  std::copy(text.begin(), text.end(), reinterpret_cast<char*>(utf8.data()));
  return fs::path(utf8);
}

fs::path settingsDir() {
#ifdef _WIN32
  // Windows matches environment names without regard to case.
  const wchar_t* value = _wgetenv(L"AppData");
  if (value == nullptr || *value == L'\0') return {};
  return fs::path(value) / kFolderName;
#else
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
  return fs::path(found) / kFolderName;
#endif
}

void persist(std::string_view fileName, std::string_view bytes) {
  try {
    fs::path target = filePath(fileName);
    if (target.empty()) return;
    std::error_code ec;
    // A rename would replace a read-only file on Linux; the user's choice to
    // protect it counts on every platform.
    auto status = fs::status(target, ec);
    if (!ec && fs::exists(status) &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
      return;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) return;

    for (int attempt = 0; attempt < 8; ++attempt) {
      const fs::path temporary = target.parent_path() / pathFromUtf8("." + std::string(fileName) +
                                                                     "." + randomPart() + ".tmp");
      // Flushed before the rename, so that a power cut cannot leave an empty
      // file under the real name.
      if (const auto written = writeNewFile(temporary, bytes, fileAccess::inherited); !written) {
        // Name taken by another file: draw again. Other failures repeat the same way.
        if (written.error().kind == errorKind::exists) continue;
        return;
      }
      fs::rename(temporary, target, ec);
      if (ec) fs::remove(temporary, ec);
      return;
    }
  } catch (const std::exception&) {
    // Paths that cannot be converted, memory: the write is simply skipped.
  }
}

std::string restore(std::string_view fileName) {
  try {
    fs::path path = filePath(fileName);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return {};
    return bytes;
  } catch (const std::exception&) {
    return {};
  }
}

std::string utf8Path(const fs::path& path) {
  const auto utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

error fileError(std::string_view call, const fs::path& path, int code) {
  return {std::string(call) + " " + utf8Path(path) + ": " + std::generic_category().message(code)};
}

// The Windows build has its own, in storage_windows.cpp, which can give a
// new file an access list.
#ifndef _WIN32

namespace {

std::unexpected<error> failure(std::string_view call, const fs::path& path, int code) {
  error problem = fileError(call, path, code);
  if (code == EEXIST) problem.kind = errorKind::exists;
  return std::unexpected(std::move(problem));
}

}  // namespace

std::expected<void, error> writeNewFile(const fs::path& path, std::string_view bytes,
                                        fileAccess access) {
  const mode_t mode = access == fileAccess::ownerOnly ? 0600 : 0666;
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return failure("create", path, errno);
  int problem = 0;
  while (problem == 0 && !bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      problem = written < 0 ? errno : EIO;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (problem == 0 && ::fsync(fd) != 0) problem = errno;
  if (::close(fd) != 0 && problem == 0) problem = errno;
  if (problem == 0) return {};
  ::unlink(path.c_str());
  return failure("write", path, problem);
}

std::expected<void, error> makeNewFolder(const fs::path& path, fileAccess access) {
  const mode_t mode = access == fileAccess::ownerOnly ? 0700 : 0777;
  if (::mkdir(path.c_str(), mode) != 0) return failure("mkdir", path, errno);
  return {};
}

#endif

}  // namespace kestro
