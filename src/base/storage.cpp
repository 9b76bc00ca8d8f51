#include "storage.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <unistd.h>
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

// Creates `path` exclusively and writes all bytes to disk; false (with the
// file possibly left behind) on any failure.
bool writeNewFile(const fs::path& path, std::string_view bytes, bool* created) {
#ifdef _WIN32
  int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
  if (fd < 0) return false;
  *created = true;
  bool ok = true;
  while (ok && !bytes.empty()) {
#ifdef _WIN32
    auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    int written = _write(fd, bytes.data(), chunk);
#else
    auto written = ::write(fd, bytes.data(), bytes.size());
#endif
    if (written <= 0) {
      ok = false;
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // Flushed before the rename so that a power cut cannot leave an empty file
  // under the real name.
#ifdef _WIN32
  ok = _commit(fd) == 0 && ok;
  ok = _close(fd) == 0 && ok;
#else
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
#endif
  return ok;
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

    fs::path temporary;
    bool created = false;
    for (int attempt = 0; attempt < 8 && !created; ++attempt) {
      temporary = target.parent_path() /
                  pathFromUtf8("." + std::string(fileName) + "." + randomPart() + ".tmp");
      if (!writeNewFile(temporary, bytes, &created)) {
        if (created) break;
        // Name taken by another file: draw again. Other failures repeat the same way.
        if (fs::exists(temporary, ec)) continue;
        return;
      }
      fs::rename(temporary, target, ec);
      if (!ec) return;
      break;
    }
    if (created) fs::remove(temporary, ec);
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

}  // namespace kestro
