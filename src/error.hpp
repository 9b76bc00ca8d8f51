#pragma once
// The error value that crosses unit boundaries. Nothing is thrown between
// units: operations return std::expected<T, error>.

#include <chrono>
#include <expected>
#include <string>

namespace kestro {

// Absolute moments. The default value (the Unix epoch) stands for "no time"
// wherever a record's time may be unset.
using instant = std::chrono::sys_time<std::chrono::nanoseconds>;
inline bool isZero(instant t) {
  return t == instant{};
}

enum class errorKind {
  plain,
  throttled,  // the server asked us to come back at `until` (HTTP 429/503)
  cancelled,  // the request's cancel handle was called
  timeout,    // the whole-request time limit ran out
};

struct error {
  std::string text;
  errorKind kind = errorKind::plain;
  instant until{};  // throttled only
  int status = 0;   // throttled only: the HTTP status behind it
};

inline std::unexpected<error> fail(std::string text) {
  return std::unexpected(error{std::move(text)});
}

}  // namespace kestro
