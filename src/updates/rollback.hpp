#pragma once
// The signed package of the previous version, carried inside the program so
// that the user can go back to it without a download.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

// The version the built-in package holds, as the rollback menu entry names it.
inline constexpr std::string_view kRollbackVersion = "3.0.0";

// The package as one xz stream (or one gzip member), compiled into the
// program; empty in builds that carry none (the native build, and the
// previous version itself).
extern const std::span<const unsigned char> rollbackPackageData;

// The decompressed package, verified as a rollback from the running version
// with the built-in key, and of kRollbackVersion exactly: header, image and
// signature, ready to hand to the installer.
[[nodiscard]] std::expected<std::string, error> builtinRollbackPackage();
// The same for a given compressed package and public key.
[[nodiscard]] std::expected<std::string, error> openRollbackPackage(
    std::span<const unsigned char> compressed, std::string_view key);

}  // namespace kestro
