#include "inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace kestro {

struct inflater::state {
  compressedForm form;
  z_stream stream{};
  bool started = false;
  inflateState last = inflateState::more;
  std::size_t trailing = 0;
  std::string head;  // deflate's first bytes, until there are two to tell the form

  explicit state(compressedForm f) : form(f) {}
  ~state() {
    if (started) inflateEnd(&stream);
  }

  bool start(int windowBits) {
    started = inflateInit2(&stream, windowBits) == Z_OK;
    return started;
  }
};

inflater::inflater(compressedForm form) : state_(std::make_unique<state>(form)) {
  if (form == compressedForm::gzip) {
    state_->start(16 + MAX_WBITS);
  } else if (form == compressedForm::gzipOrZlib) {
    state_->start(32 + MAX_WBITS);  // 32: either wrapper, found from the header
  }
}

inflater::~inflater() = default;

inflateState inflater::feed(std::string_view piece, std::string& out, std::size_t keep) {
  state& s = *state_;
  if (s.last != inflateState::more) {
    if (s.last == inflateState::ended) s.trailing += piece.size();
    return s.last;
  }
  std::string head;
  if (s.form == compressedForm::zlibOrRaw && !s.started) {
    s.head.append(piece);
    if (s.head.size() < 2) return s.last;
    // A zlib header names method 8 and, read as a big-endian number, is a
    // multiple of 31.
    const auto first = static_cast<unsigned char>(s.head[0]);
    const auto second = static_cast<unsigned char>(s.head[1]);
    const bool wrapped = (first & 0x0f) == Z_DEFLATED && (first * 256 + second) % 31 == 0;
    s.start(wrapped ? MAX_WBITS : -MAX_WBITS);
    head = std::move(s.head);
    piece = head;
  }
  if (!s.started) return s.last = inflateState::corrupt;

  std::array<unsigned char, 16384> buffer;
  while (true) {
    if (out.size() >= keep) return s.last = inflateState::full;
    // zlib counts in unsigned ints: a longer piece goes in by parts.
    if (s.stream.avail_in == 0 && !piece.empty()) {
      const std::size_t part = std::min<std::size_t>(piece.size(), UINT_MAX);
      s.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      s.stream.avail_in = static_cast<uInt>(part);
      piece.remove_prefix(part);
    }
    s.stream.next_out = buffer.data();
    s.stream.avail_out = static_cast<uInt>(std::min(buffer.size(), keep - out.size()));
    const int code = inflate(&s.stream, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer.data()),
               static_cast<std::size_t>(s.stream.next_out - buffer.data()));
    // Whatever zlib found past the limit is not looked at, so that the
    // outcome never depends on how the input was cut into pieces.
    if (out.size() >= keep) return s.last = inflateState::full;
    if (code == Z_STREAM_END) {
      s.trailing = s.stream.avail_in + piece.size();
      return s.last = inflateState::ended;
    }
    // With room for output, no progress means the input is used up.
    if (code == Z_BUF_ERROR && s.stream.avail_in == 0) {
      if (piece.empty()) return s.last;
      continue;
    }
    if (code != Z_OK) return s.last = inflateState::corrupt;
  }
}

std::size_t inflater::trailing() const {
  return state_->trailing;
}

std::string_view inflater::failure() const {
  const state& s = *state_;
  if (s.last != inflateState::corrupt) return {};
  if (!s.started) return "cannot start the decompressor";
  return s.stream.msg != nullptr ? std::string_view(s.stream.msg) : std::string_view();
}

std::expected<std::string, error> inflateAll(compressedForm form, std::string_view compressed,
                                             std::size_t limit) {
  inflater reader(form);
  std::string out;
  switch (reader.feed(compressed, out, limit)) {
    case inflateState::ended:
      if (reader.trailing() != 0) return fail("data after the end of the stream");
      return out;
    case inflateState::full:
      return out;  // the caller judges
    case inflateState::more:
      return fail("unexpected end of stream");
    case inflateState::corrupt:
      break;
  }
  const std::string_view words = reader.failure();
  return fail(words.empty() ? "damaged stream" : std::string(words));
}

}  // namespace kestro
