// libFuzzer target for the sign-in entry read from the registry, which any
// program of the user may have written. The input up to its first NUL byte
// is the value, the rest this copy's path. Every reading keeps the promises
// of its header.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "startup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string_view value = input.substr(0, split);
  const std::string_view program =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const auto entry = parseStartupValue(value);
  if (entry) {
    // The path lies between the value's two quotes, followed by one of the
    // two argument forms and nothing else.
    if (!localStartupPath(entry->path)) std::abort();
    const std::string_view tail = entry->older ? kOlderStartupArguments : kStartupArguments;
    if (value != "\"" + std::string(entry->path) + "\"" + std::string(tail)) std::abort();
  }

  const startupMatch missing =
      startupRegistration(value, program, [](std::string_view) { return true; });
  const startupMatch present =
      startupRegistration(value, program, [](std::string_view) { return false; });
  if (!entry && (missing.matches || missing.stale || present.matches || present.stale)) {
    std::abort();
  }
  if (missing.matches != present.matches) std::abort();
  if (present.matches && present.stale != entry->older) std::abort();
  if (!present.matches && present.stale) std::abort();  // another copy that exists stays

  const std::string cleaned = cleanPath(program);
  if (cleaned.find('/') != std::string::npos) std::abort();
  if (const auto command = startupCommand(cleaned)) {
    if (utf16Length(*command) >= kStartupValueUnits) std::abort();
    // What this copy writes is itself a well-formed value naming it, when
    // its path is a local program file.
    const auto written = parseStartupValue(*command);
    if (written && (written->older || written->path != cleaned)) std::abort();
  }
  return 0;
}
