#pragma once
// Making signed update packages: the release signing key in the PEM form that
// `openssl genpkey -algorithm ed25519` writes (PKCS#8), and the package
// layout the program verifies. Shared by kestrotool and the build's packer of
// the built-in rollback package, so it needs nothing but libsodium.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro::tool {

struct signingKey {
  std::array<unsigned char, 64> secret{};  // libsodium's form: seed, then public key
  std::array<unsigned char, 32> publicKey{};
  ~signingKey();
};

// The key of a PEM "PRIVATE KEY" file holding an Ed25519 key.
[[nodiscard]] std::expected<signingKey, error> readSigningKey(const std::string& path);

// Writes a fresh key to a new file readable by its owner only; the file must
// not exist yet. Gives the public key as 64 lower-case hex digits.
[[nodiscard]] std::expected<std::string, error> writeNewSigningKey(const std::string& path);

struct packageVersion {
  std::uint32_t major = 0, minor = 0, patch = 0;
};

// Magic, version and image, then the Ed25519 signature of all of them.
std::string signedPackage(packageVersion version, std::string_view image, const signingKey& key);

}  // namespace kestro::tool
