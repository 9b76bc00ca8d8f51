#include "unxz.hpp"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestro {

namespace {

// What the decoder may take for its dictionary and state. The packages are
// packed with a dictionary no larger than themselves (a few MiB); a stream
// that asks for more is refused instead of being given the memory.
constexpr std::uint64_t kMemoryLimit = 48ull << 20;

std::string_view reason(lzma_ret code) {
  switch (code) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_MEMLIMIT_ERROR:
      return "the stream needs too much memory";
    case LZMA_FORMAT_ERROR:
      return "not an xz stream";
    case LZMA_UNSUPPORTED_CHECK:
      return "unsupported check";
    case LZMA_OPTIONS_ERROR:
      return "unsupported stream options";
    case LZMA_DATA_ERROR:
      return "damaged stream";
    case LZMA_BUF_ERROR:
      return "unexpected end of stream";
    default:
      return "cannot decode the stream";
  }
}

struct decoder {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~decoder() { lzma_end(&stream); }
};

}  // namespace

bool looksLikeXz(std::string_view bytes) {
  constexpr std::string_view kMagic(
      "\xFD"
      "7zXZ\0",
      6);
  return bytes.starts_with(kMagic);
}

std::expected<std::string, error> unxzAll(std::string_view compressed, std::size_t limit) {
  decoder d;
  // A check the decoder does not know is an error rather than skipped.
  if (const lzma_ret started =
          lzma_stream_decoder(&d.stream, kMemoryLimit, LZMA_TELL_UNSUPPORTED_CHECK);
      started != LZMA_OK) {
    return fail(std::string(reason(started)));
  }
  d.stream.next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  d.stream.avail_in = compressed.size();
  std::string out;
  std::array<std::uint8_t, 65536> buffer;
  for (;;) {
    if (out.size() >= limit) return out;  // the caller judges
    d.stream.next_out = buffer.data();
    d.stream.avail_out = std::min(buffer.size(), limit - out.size());
    // Everything is in memory: LZMA_FINISH tells the decoder no more comes.
    const lzma_ret code = lzma_code(&d.stream, LZMA_FINISH);
    out.append(reinterpret_cast<const char*>(buffer.data()),
               static_cast<std::size_t>(d.stream.next_out - buffer.data()));
    if (code == LZMA_STREAM_END) {
      if (out.size() >= limit) return out;
      if (d.stream.avail_in != 0) return fail("data after the end of the stream");
      return out;
    }
    if (code != LZMA_OK) {
      if (out.size() >= limit) return out;
      return fail(std::string(reason(code)));
    }
  }
}

}  // namespace kestro
