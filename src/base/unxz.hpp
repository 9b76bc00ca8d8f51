#pragma once
// The xz decoder (liblzma): one whole .xz stream in memory, with a limit on
// what is kept. The program carries its rollback package in this form, which
// with the x86 filter packs a program file a fifth smaller than gzip does.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro {

// Whether `bytes` start with the magic of an .xz stream.
[[nodiscard]] bool looksLikeXz(std::string_view bytes);

// The whole of the one stream in `compressed`, at most `limit` bytes of it (a
// caller tells a stream that is too long by asking one byte more). Errors:
// "unexpected end of stream", "data after the end of the stream", and
// liblzma's reason ("damaged stream", "wrong check sum", ...) otherwise.
[[nodiscard]] std::expected<std::string, error> unxzAll(std::string_view compressed,
                                                        std::size_t limit);

}  // namespace kestro
