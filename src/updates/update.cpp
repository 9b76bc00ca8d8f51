/*
 * Loads a signed update package from disk and decides whether its image may replace the running
 * program. A package is a 20-byte header, a Windows image and a signature over both. loadUpdate
 * only bounds what is read and returns unverified bytes; they count as an update once
 * verifyUpdateDirection, directly or through verifyRelease, has accepted them. That check goes
 * from size and magic to signature, version direction and image, so header numbers are used only
 * after the signature holds. No mutable state is shared between calls.
 */
#include "update.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "build_config.hpp"
#include "bytes.hpp"
#include "sodium_ready.hpp"
#include "storage.hpp"
#include "text.hpp"

namespace kestro {

namespace {

// "0" passes and "03" does not, so one version cannot be written in two ways.
bool readPart(std::string_view text, std::uint32_t* value) {
  // The label must be the number's own decimal form: no sign, no padding.
  if (text.size() > 1 && text[0] == '0') return false;
  const auto number = readDecimal<std::uint32_t>(text);
  if (!number) return false;
  *value = *number;
  return true;
}

}  // namespace

versionLabel readVersionLabel(std::string_view text) {
  std::array<std::uint32_t, 3> numbers{};
  std::size_t count = 0;
  while (true) {
    auto dot = text.find('.');
    // The count is tested first, so a fourth part returns before numbers[3] would be touched.
    if (count == numbers.size() || !readPart(text.substr(0, dot), &numbers[count])) return {};
    ++count;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count < 2) return {};
  return {true, {numbers[0], numbers[1], numbers[2]}};
}

namespace {

constexpr std::string_view kMagic = "KXR-UPD1";
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;
constexpr std::size_t kSmallestImage = 64;
// 20 + 64 + 64 = 148 bytes, the same figure as kSmallestReleasePackage for the online feed.
constexpr std::size_t kSmallestPackage = kHeaderSize + kSmallestImage + kSignatureSize;
// Header and signature without an image, 84 bytes. A file of 84 to 147 bytes therefore loads and
// is then refused by verifyUpdateDirection as not being a package.
constexpr std::size_t kSmallestFile = kHeaderSize + kSignatureSize;
constexpr std::string_view kExtension = ".kestroupdate";
constexpr std::string_view kMarkerPrefix = "KESTROTRAY-RELEASE:";

// Little-endian whatever the host: bytes 03 00 00 00 give 3. There is no bounds check, so the
// caller must know that at + 4 lies within the bytes.
std::uint32_t readU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint16_t readU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Compared on the native form, so that a wide Windows path needs no
// conversion that could fail.
bool hasPackageExtension(const filePath& path) {
  const auto& name = path.native();
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(),
                    name.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                    [](char wanted, auto c) {
                      // Folds ASCII capitals only, for narrow and wide characters alike, so the
                      // result does not depend on the locale.
                      const auto lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
                      return lower == static_cast<decltype(c)>(wanted);
                    });
}

// A file descriptor closed on every way out.
class openFile {
 public:
  explicit openFile(int fd) : fd_(fd) {}
  ~openFile() {
    if (fd_ >= 0) {
#ifdef _WIN32
      _close(fd_);
#else
      ::close(fd_);
#endif
    }
  }
  // A copy would close the same descriptor twice.
  openFile(const openFile&) = delete;
  openFile& operator=(const openFile&) = delete;
  int get() const {
    return fd_;
  }

 private:
  int fd_;
};

}  // namespace

std::string updateVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// For the version built into the program: it needs all three parts and aborts on anything else.
// Text from outside belongs in readVersionLabel, which reports failure instead.
updateVersion parseUpdateVersion(std::string_view text) {
  updateVersion version;
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto number = [&](std::uint32_t& out) {
    const auto [next, ec] = std::from_chars(at, end, out);
    // Moves on to the first unread character, where the dot check or the next number continues.
    at = next;
    return ec == std::errc();
  };
  const auto dot = [&] { return at != end && *at++ == '.'; };
  const bool read =
      number(version.major) && dot() && number(version.minor) && dot() && number(version.patch);
  // Only the canonical form passes: no leading zeros, nothing after the patch.
  if (!read || version.text() != text) {
    std::fputs("invalid embedded Kestro Tray version\n", stderr);
    std::abort();
  }
  return version;
}

std::expected<std::string, error> loadUpdate(const filePath& path) {
  if (!hasPackageExtension(path)) return fail("выбери файл .kestroupdate");
  constexpr std::string_view kBadSize = "неверный размер файла обновления";

  // The entry itself, not what a link points to: a link is refused like a
  // folder or a device.
  const auto entry = entryAt(path);
  if (!entry) return fail("open " + entry.error().text);
  if (*entry == entryKind::missing) return std::unexpected(fileError("open", path, ENOENT));
  if (*entry != entryKind::regular) return fail(std::string(kBadSize));

#ifdef _WIN32
  const openFile file(_wopen(path.c_str(), _O_RDONLY | _O_BINARY));
#else
  // Non-blocking, so that a pipe put in the file's place cannot hang the open.
  const openFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
#endif
  if (file.get() < 0) return std::unexpected(fileError("open", path, errno));
#ifdef _WIN32
  struct _stat64 info {};
  if (_fstat64(file.get(), &info) != 0) return std::unexpected(fileError("stat", path, errno));
#else
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(fileError("stat", path, errno));
#endif
  // Type and size are judged on the open descriptor, since the path may have come to name
  // something else after entryAt looked.
  const std::int64_t size = info.st_size;
  if ((info.st_mode & S_IFMT) != S_IFREG || size < static_cast<std::int64_t>(kSmallestFile) ||
      size > static_cast<std::int64_t>(kPackageLimit)) {
    return fail(std::string(kBadSize));
  }

  // Read through a limit one byte past the largest package, which tells a
  // file that grew since the check.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (bytes.size() <= kPackageLimit) {
    // At least 1 inside the loop, so a read of 0 can only mean the end of the file.
    const std::size_t want = std::min(sizeof buffer, kPackageLimit + 1 - bytes.size());
#ifdef _WIN32
    const int got = _read(file.get(), buffer, static_cast<unsigned>(want));
#else
    const ssize_t got = ::read(file.get(), buffer, want);
    if (got < 0 && errno == EINTR) continue;
#endif
    if (got < 0) return std::unexpected(fileError("read", path, errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (bytes.size() > kPackageLimit) return fail("пакет обновления слишком большой");
  return bytes;
}

std::expected<verifiedUpdate, error> verifyUpdateDirection(std::string_view package,
                                                           std::string_view key, bool rollback,
                                                           updateVersion current) {
  // The lower bound also keeps the cut before the signature and the header reads at 8, 12 and 16
  // inside the package.
  if (package.size() < kSmallestPackage || package.size() > kPackageLimit ||
      !package.starts_with(kMagic)) {
    return fail("это не пакет обновления Кестро Tray");
  }

  // Sizes are settled before the verifier sees anything.
  const std::string_view body = package.substr(0, package.size() - kSignatureSize);
  const std::string_view signature = package.substr(body.size());
  // The key length is tested before the verifier reads through the raw pointer; an empty key from
  // releaseKey ends here as a signature failure.
  if (key.size() != crypto_sign_PUBLICKEYBYTES || !sodiumReady() ||
      crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                  reinterpret_cast<const unsigned char*>(key.data())) != 0) {
    return fail("подпись пакета не совпадает. Обновление отменено");
  }

  // Three 32-bit numbers follow the 8-byte magic and fill the header: 8 + 3 * 4 = 20.
  const updateVersion version{readU32(package, 8), readU32(package, 12), readU32(package, 16)};
  // With 3.1.0 running, a package of 3.0.0 passes as a rollback and is refused as an update.
  if (rollback && !newerThan(current, version)) {
    return fail("для отката нужна подписанная более ранняя версия");
  }
  if (!rollback && !newerThan(version, current)) {
    return fail("уже установлена эта или более новая версия");
  }

  const std::string_view image = body.substr(kHeaderSize);
  if (!validUpdateEXE(image)) return fail("в пакете нет исполняемого файла Windows x64");
  // Ties the header's version to the image. The closing colon keeps 3.1.1 from matching an image
  // marked 3.1.10.
  const std::string marker = std::string(kMarkerPrefix) + version.text() + ":";
  if (image.find(marker) == std::string_view::npos) {
    return fail("версия внутри EXE не совпадает с пакетом");
  }
  return verifiedUpdate{image, version};
}

// A key that does not decode becomes an empty string, so every verification with it fails.
std::string releaseKey() {
  return hexBytes(build::releasePublicKey).value_or("");
}

std::expected<verifiedUpdate, error> verifyReleaseDirection(std::string_view package,
                                                            bool rollback) {
  return verifyUpdateDirection(package, releaseKey(), rollback, parseUpdateVersion(build::version));
}

std::expected<verifiedUpdate, error> verifyRelease(std::string_view package) {
  return verifyReleaseDirection(package, false);
}

// Looks only at the fields that mark a 64-bit x64 Windows image; the rest of the file is covered
// by the signature alone.
bool validUpdateEXE(std::string_view bytes) {
  if (bytes.size() < 64 || !bytes.starts_with("MZ")) return false;
  // Held in 64 bits so that adding 26 to an offset near the 32-bit maximum cannot wrap past the
  // bounds check.
  const std::uint64_t peOffset = readU32(bytes, 60);
  // The 26 bytes are the 4-byte PE signature, the 20-byte file header and the 2-byte optional
  // header magic, which is the last field read below.
  if (peOffset < 64 || peOffset + 26 > bytes.size()) return false;
  const auto at = static_cast<std::size_t>(peOffset);
  return readU32(bytes, at) == 0x00004550 && readU16(bytes, at + 4) == 0x8664 &&
         readU16(bytes, at + 24) == 0x020B;
}

}  // namespace kestro
