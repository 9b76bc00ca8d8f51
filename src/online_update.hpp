#pragma once
// The online release feed and the update policy.

#include <cstdint>
#include <string_view>

#include "update.hpp"

namespace kestro {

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
