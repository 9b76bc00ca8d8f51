#include "rollback.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "build_config.hpp"
#include "update.hpp"

namespace kestro {

namespace {

// An inflate stream ended on every way out.
class gunzip {
 public:
  gunzip() {
    // 16 + the largest window: the gzip wrapper only, not zlib's or raw.
    ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
  }
  ~gunzip() {
    if (ok_) inflateEnd(&stream_);
  }
  gunzip(const gunzip&) = delete;
  gunzip& operator=(const gunzip&) = delete;

  // At most `limit` bytes of the one member in `compressed`.
  std::expected<std::string, error> read(std::span<const unsigned char> compressed,
                                         std::size_t limit) {
    if (!ok_) return fail("gzip: " + message("cannot start the decompressor"));
    std::string out;
    // zlib counts in unsigned ints; a program's data never comes near that.
    if (compressed.size() > UINT_MAX) return fail("gzip: stream too large");
    stream_.next_in = const_cast<unsigned char*>(compressed.data());
    stream_.avail_in = static_cast<uInt>(compressed.size());
    unsigned char buffer[1 << 16];
    while (true) {
      stream_.next_out = buffer;
      stream_.avail_out = static_cast<uInt>(std::min(sizeof buffer, limit - out.size()));
      const int status = inflate(&stream_, Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(buffer),
                 static_cast<std::size_t>(stream_.next_out - buffer));
      if (status == Z_STREAM_END) break;
      if (status == Z_OK && out.size() < limit) continue;
      if (status == Z_OK) return out;  // the limit is reached; the caller judges
      if (status == Z_BUF_ERROR) return fail("gzip: unexpected end of stream");
      return fail("gzip: " + message("damaged stream"));
    }
    if (stream_.avail_in != 0) return fail("gzip: data after the end of the stream");
    return out;
  }

 private:
  std::string message(std::string_view fallback) const {
    return stream_.msg != nullptr ? stream_.msg : std::string(fallback);
  }

  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::expected<std::string, error> openRollbackPackage(std::span<const unsigned char> compressed,
                                                      std::string_view key) {
  gunzip reader;
  // One byte past the limit tells a package that is too large.
  auto package = reader.read(compressed, kPackageLimit + 1);
  if (!package) return package;
  if (package->size() > kPackageLimit) return fail("пакет отката слишком большой");
  const auto verified =
      verifyUpdateDirection(*package, key, true, parseUpdateVersion(build::version));
  if (!verified) return std::unexpected(verified.error());
  if (verified->version.text() != kRollbackVersion) {
    return fail("версия встроенного отката не совпадает");
  }
  return package;
}

std::expected<std::string, error> builtinRollbackPackage() {
  return openRollbackPackage(rollbackPackageData, releaseKey());
}

}  // namespace kestro
