#pragma once
// kestrotool commands. Each command file registers itself with a static
// `command` object; a command prints JSON on stdout and returns 0, or returns
// fail(text), which main prints as one line on stderr with exit status 1.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"

namespace kestro::tool {

using args = std::span<const std::string>;  // the arguments after the command name
using handler = std::function<std::expected<std::string, error>(args)>;

struct command {
  command(std::string_view name, std::string_view usage, handler run);
};

}  // namespace kestro::tool
