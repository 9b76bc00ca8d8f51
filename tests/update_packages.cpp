/*
 * Makes input for update tests: key pairs, small images, signed packages and compressed data.
 * imageOf wraps a release mark through peImage, and signPackage puts a header before an image and
 * a signature after it. The compressors take plain bytes: deflated and gzipped go through zlib,
 * while xzStored writes its container by hand without compressing.
 */
#include "update_packages.hpp"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sodium_ready.hpp"

namespace kestro::testing {

namespace {
// Overwrites bytes in place, lowest first, so out must already reach at + 4.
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
  // crypto_sign_keypair writes raw bytes into both strings, so they need their full size
  // beforehand.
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
  // Offset 60 tells where the PE signature starts. The machine follows its 4 bytes, at 68, and the
  // optional header follows the 20-byte file header, at 88.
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
  // Eight bytes of tag, then the version numbers at 8, 12 and 16; the image begins at 20.
  std::string package = "KXR-UPD1" + std::string(12, '\0');
  putU32(package, 8, version.major);
  putU32(package, 12, version.minor);
  putU32(package, 16, version.patch);
  package.append(image);
  unsigned char signature[crypto_sign_BYTES];
  // The signature covers the header too, so the version and image must be in place before this
  // call.
  crypto_sign_detached(signature, nullptr, bytes(package), package.size(), bytes(key.secret));
  package.append(reinterpret_cast<const char*>(signature), sizeof signature);
  return package;
}

// As in zlib, windowBits also picks the wrapper: negative for raw deflate, 16 added for gzip.
std::string deflated(std::string_view bytes, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  // The whole result must fit, because deflate is called once and has to reach the end in that
  // call.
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

namespace {

void appendLe32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC,
// 0x02.
void appendVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

std::uint32_t crc32Of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void padToFour(std::string& out, std::size_t from = 0) {
  while ((out.size() - from) % 4 != 0) out += '\0';
}

}  // namespace

std::string xzStored(std::string_view bytes) {
  // The length is given because a zero byte at the start would otherwise end the text.
  const std::string flags("\0\x01", 2);  // check: CRC32
  std::string out(
      "\xFD"
      "7zXZ\0",
      6);
  out += flags;
  appendLe32(out, crc32Of(flags));

  // Block header: its size, no optional sizes, one filter (LZMA2 with a
  // 4 KiB dictionary), padding, CRC32.
  std::string header("\x02\x00\x21\x01\x00", 5);
  padToFour(header);
  appendLe32(header, crc32Of(header));
  std::string block = header;
  // Stored chunks of at most 64 KiB: 1 resets the dictionary, 2 does not.
  for (std::size_t at = 0; at < bytes.size(); at += 65536) {
    const std::size_t size = std::min<std::size_t>(65536, bytes.size() - at);
    block += at == 0 ? '\x01' : '\x02';
    // Chunk sizes are stored minus 1, high byte first: 65536 becomes 0xFF, 0xFF.
    block += static_cast<char>((size - 1) >> 8);
    block += static_cast<char>((size - 1) & 0xff);
    block.append(bytes.substr(at, size));
  }
  block += '\0';
  // Taken before the padding, which the index must not count; the 4 is for the CRC32 still to
  // come.
  const std::size_t unpadded = block.size() + 4;
  padToFour(block);
  appendLe32(block, crc32Of(bytes));
  out += block;

  std::string index(1, '\0');
  appendVarint(index, 1);
  appendVarint(index, unpadded);
  appendVarint(index, bytes.size());
  padToFour(index);
  appendLe32(index, crc32Of(index));
  out += index;

  std::string footer;
  appendLe32(footer, static_cast<std::uint32_t>(index.size() / 4 - 1));
  footer += flags;
  // The CRC stands before the bytes it covers, so the footer is built apart first.
  appendLe32(out, crc32Of(footer));
  out += footer;
  out += "YZ";
  return out;
}

}  // namespace kestro::testing
