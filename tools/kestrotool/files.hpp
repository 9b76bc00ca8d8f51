#pragma once
// Reading the files that commands take as input.

#include <expected>
#include <optional>
#include <string>

#include "error.hpp"

namespace kestro::tool {

// The file's bytes; nullopt when there is no such file, as the program treats
// a missing cache or store. A path that exists but cannot be read is an error.
std::expected<std::optional<std::string>, error> readIfPresent(const std::string& path);

}  // namespace kestro::tool
