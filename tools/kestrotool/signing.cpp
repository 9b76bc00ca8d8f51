#include "signing.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bytes.hpp"
#include "sodium_ready.hpp"

namespace kestro::tool {

namespace {

constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END PRIVATE KEY-----";
// PKCS#8 for Ed25519 (RFC 8410): version 0, the algorithm 1.3.101.112 and the
// 32-byte seed as an OCTET STRING inside the privateKey OCTET STRING.
constexpr unsigned char kDerPrefix[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                        0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr std::size_t kSeedSize = crypto_sign_SEEDBYTES;
constexpr std::size_t kDerSize = sizeof kDerPrefix + kSeedSize;

void appendU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xff);
}

}  // namespace

signingKey::~signingKey() {
  sodium_memzero(secret.data(), secret.size());
}

std::expected<signingKey, error> readSigningKey(const std::string& path) {
  if (!sodiumReady()) return fail("libsodium did not start");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const auto begin = text.find(kBegin);
  const auto end = text.find(kEnd);
  const std::string notAKey = path + " is not an Ed25519 private key in PEM (PKCS#8) form";
  if (begin == std::string::npos || end == std::string::npos || end < begin) return fail(notAKey);
  const std::string base64 = text.substr(begin + kBegin.size(), end - begin - kBegin.size());

  unsigned char der[kDerSize + 1];
  std::size_t derSize = 0;
  const char* stop = nullptr;
  if (sodium_base642bin(der, sizeof der, base64.data(), base64.size(), " \t\r\n", &derSize, &stop,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      stop != base64.data() + base64.size() || derSize != kDerSize ||
      std::memcmp(der, kDerPrefix, sizeof kDerPrefix) != 0) {
    sodium_memzero(der, sizeof der);
    return fail(notAKey);
  }
  signingKey key;
  crypto_sign_seed_keypair(key.publicKey.data(), key.secret.data(), der + sizeof kDerPrefix);
  sodium_memzero(der, sizeof der);
  return key;
}

std::expected<std::string, error> writeNewSigningKey(const std::string& path) {
  if (!sodiumReady()) return fail("libsodium did not start");
  signingKey key;
  crypto_sign_keypair(key.publicKey.data(), key.secret.data());

  unsigned char der[kDerSize];
  std::memcpy(der, kDerPrefix, sizeof kDerPrefix);
  std::memcpy(der + sizeof kDerPrefix, key.secret.data(), kSeedSize);
  char base64[sodium_base64_ENCODED_LEN(kDerSize, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, der, sizeof der, sodium_base64_VARIANT_ORIGINAL);
  sodium_memzero(der, sizeof der);
  // 48 bytes make one 64-character line, as openssl writes it.
  std::string pem = std::string(kBegin) + "\n" + base64 + "\n" + std::string(kEnd) + "\n";
  sodium_memzero(base64, sizeof base64);

  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create " + path + ": " + std::strerror(errno));
  std::string_view rest = pem;
  int failure = 0;
  while (!rest.empty() && failure == 0) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure = written < 0 ? errno : EIO;
    } else {
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  sodium_memzero(pem.data(), pem.size());
  if (failure != 0) {
    ::unlink(path.c_str());
    return fail("cannot write " + path + ": " + std::strerror(failure));
  }
  return hexText(key.publicKey);
}

std::string signedPackage(packageVersion version, std::string_view image, const signingKey& key) {
  std::string package = "KXR-UPD1";
  appendU32(package, version.major);
  appendU32(package, version.minor);
  appendU32(package, version.patch);
  package.append(image);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(package.data()),
                       package.size(), key.secret.data());
  package.append(reinterpret_cast<const char*>(signature), sizeof signature);
  return package;
}

}  // namespace kestro::tool
