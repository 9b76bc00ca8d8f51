#pragma once
// Test packages: a throw-away signing key, the smallest image that passes the
// Windows x64 test, and packages signed with the test key.

#include <cstdint>
#include <string>
#include <string_view>

#include "update.hpp"

namespace kestro::testing {

struct testKey {
  std::string publicKey;  // 32 bytes
  std::string secret;     // 64 bytes, libsodium's form
};
testKey newTestKey();

struct imageHeader {
  std::uint16_t machine = 0x8664;  // AMD64
  std::uint16_t magic = 0x020B;    // PE32+
};
// A DOS header pointing at a PE header right after it, then `tail`.
std::string peImage(std::string_view tail, imageHeader header = {});
// An image that carries the release marker of `version`.
std::string imageOf(updateVersion version);

// Magic, version, image, then the Ed25519 signature of all three.
std::string signPackage(updateVersion version, std::string_view image, const testKey& key);

// `bytes` compressed, zlib's window bits choosing the wrapper: 16 + 15 gzip,
// 15 zlib's own, -15 none.
std::string deflated(std::string_view bytes, int windowBits);
// One gzip member.
std::string gzipped(std::string_view bytes);
// One .xz stream holding `bytes` as stored (uncompressed) LZMA2 chunks, with
// a CRC32 check: a real stream for any xz decoder, written without an encoder
// (the Windows build has only the decoder).
std::string xzStored(std::string_view bytes);

}  // namespace kestro::testing
