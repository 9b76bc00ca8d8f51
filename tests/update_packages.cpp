#include "update_packages.hpp"

#include <sodium.h>
#include <zlib.h>

#include <cstdlib>

#include "sodium_ready.hpp"

namespace kestro::testing {

namespace {
void putU32(std::string& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}
void putU16(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xff);
  out[at + 1] = static_cast<char>(value >> 8);
}
const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
}  // namespace

testKey newTestKey() {
  if (!sodiumReady()) std::abort();
  testKey key{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
              std::string(crypto_sign_SECRETKEYBYTES, '\0')};
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(key.publicKey.data()),
                      reinterpret_cast<unsigned char*>(key.secret.data()));
  return key;
}

std::string peImage(std::string_view tail, imageHeader header) {
  // 64 bytes of DOS header, then the PE signature, file header and the first
  // field of the optional header.
  std::string image(64 + 26, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  putU32(image, 60, 64);
  putU32(image, 64, 0x00004550);
  putU16(image, 68, header.machine);
  putU16(image, 88, header.magic);
  image.append(tail);
  return image;
}

std::string imageOf(updateVersion version) {
  return peImage("\x01KESTROTRAY-RELEASE:" + version.text() + ":\x02");
}

std::string signPackage(updateVersion version, std::string_view image, const testKey& key) {
  std::string package = "KXR-UPD1" + std::string(12, '\0');
  putU32(package, 8, version.major);
  putU32(package, 12, version.minor);
  putU32(package, 16, version.patch);
  package.append(image);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, bytes(package), package.size(), bytes(key.secret));
  package.append(reinterpret_cast<const char*>(signature), sizeof signature);
  return package;
}

std::string deflated(std::string_view bytes, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string gzipped(std::string_view bytes) {
  return deflated(bytes, 16 + MAX_WBITS);
}

}  // namespace kestro::testing
