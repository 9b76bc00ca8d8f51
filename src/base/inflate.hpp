#pragma once
// The one zlib decompressor: gzip members and deflate streams, whole or as
// they arrive, with a limit on what is kept.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

enum class compressedForm {
  gzip,        // a gzip member (RFC 1952) only
  gzipOrZlib,  // a gzip member or a zlib stream, told apart by the header
  // deflate as servers send it: with zlib's wrapper, as the standard says, or
  // as the bare stream (RFC 1951) many send instead, told apart by the first
  // two bytes
  zlibOrRaw,
};

enum class inflateState {
  more,     // everything given is decoded; the stream goes on
  ended,    // the stream is complete
  full,     // the output holds `keep` bytes; nothing after them is judged
  corrupt,  // the data is not such a stream (or zlib could not start)
};

// One compressed stream, fed in pieces.
class inflater {
 public:
  explicit inflater(compressedForm form);
  ~inflater();
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;

  // Decodes the next piece and appends the output to `out` until `out`
  // holds `keep` bytes. Once the stream has ended, is full or corrupt, the
  // same state comes back for every further piece.
  inflateState feed(std::string_view piece, std::string& out, std::size_t keep);
  // Input bytes that came after the end of the stream.
  [[nodiscard]] std::size_t trailing() const;
  // What went wrong with a corrupt stream, in zlib's words where it had any.
  [[nodiscard]] std::string_view failure() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The whole of one stream in `compressed`, at most `limit` bytes of it (a
// caller tells a stream that is too long by asking one byte more). Errors:
// "unexpected end of stream", "data after the end of the stream", and zlib's
// own words or "damaged stream" for anything else.
[[nodiscard]] std::expected<std::string, error> inflateAll(compressedForm form,
                                                           std::string_view compressed,
                                                           std::size_t limit);

}  // namespace kestro
