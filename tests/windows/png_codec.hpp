#pragma once
// PNG in the one form the paint references use: 8-bit RGB, not interlaced.
// The encoder picks each row's filter for size, since the references live in
// the repository; the decoder reads any filter but no other form.

#include <optional>
#include <string>
#include <string_view>

#include "screenshot.hpp"

namespace kestro::testing {

std::string encodePng(const image& picture);
// nullopt for anything but a well-formed 8-bit RGB PNG without interlace.
std::optional<image> decodePng(std::string_view bytes);

}  // namespace kestro::testing
