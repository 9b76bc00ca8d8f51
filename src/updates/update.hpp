#pragma once
// Update packages: one signed program image of one version. Every road on
// which new code reaches the machine passes verifyUpdateDirection.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "error.hpp"
#include "file_path.hpp"

namespace kestro {

// A program version: three unsigned numbers, compared in order.
struct updateVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend auto operator<=>(const updateVersion&, const updateVersion&) = default;
  // "3.1.0"
  std::string text() const;
};

inline bool newerThan(updateVersion a, updateVersion b) {
  return a > b;
}

// A built-in version text; a malformed one ends the program (a wrong build).
updateVersion parseUpdateVersion(std::string_view text);

struct versionLabel {
  bool valid = false;
  updateVersion version;
};

// "major.minor" or "major.minor.patch", each number canonical decimal (no
// sign, no leading zero) that fits 32 bits. Two parts mean patch 0.
versionLabel readVersionLabel(std::string_view text);

inline constexpr std::size_t kPackageLimit = 0x2000000;  // 32 MiB

// The bytes of a ".kestroupdate" file, unchecked.
[[nodiscard]] std::expected<std::string, error> loadUpdate(const filePath& path);

struct verifiedUpdate {
  std::string_view image;  // a view into the package bytes
  updateVersion version;
};
[[nodiscard]] std::expected<verifiedUpdate, error> verifyUpdateDirection(std::string_view package,
                                                                         std::string_view key,
                                                                         bool rollback,
                                                                         updateVersion current);
// The built-in release key's bytes; none when its text is not hexadecimal,
// so that every signature fails.
std::string releaseKey();
// verifyUpdateDirection against the built-in key and the running version.
[[nodiscard]] std::expected<verifiedUpdate, error> verifyReleaseDirection(std::string_view package,
                                                                          bool rollback);
[[nodiscard]] std::expected<verifiedUpdate, error> verifyRelease(std::string_view package);

// A Windows x64 (PE32+, AMD64) program image.
bool validUpdateEXE(std::string_view bytes);

// "KESTROTRAY-RELEASE:<version>:", kept in the image as plain ASCII. Defined
// with the build settings, so that it always spells the built version.
extern const std::string_view ownReleaseMarker;

}  // namespace kestro
