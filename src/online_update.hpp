#pragma once
// The online release feed and the update policy.

#include <compare>
#include <cstdint>
#include <string_view>

namespace kestro {

// A program version: three unsigned numbers, compared in order.
struct updateVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend auto operator<=>(const updateVersion&, const updateVersion&) = default;
};

// The automatic-update policy, 0..3, kept in the settings.
using releasePolicy = std::uint8_t;

struct versionLabel {
  bool valid = false;
  updateVersion version;
};

// "major.minor" or "major.minor.patch", each number canonical decimal (no
// sign, no leading zero) that fits 32 bits. Two parts mean patch 0.
versionLabel readVersionLabel(std::string_view text);

}  // namespace kestro
