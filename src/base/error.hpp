#pragma once
// The error value that crosses unit boundaries. Nothing is thrown between
// units: operations return std::expected<T, error>.

#include <expected>
#include <string>

#include "time.hpp"

namespace kestro {

enum class errorKind {
  plain,
  throttled,  // the server asked us to come back at `until` (HTTP 429/503)
  cancelled,  // the request's cancel handle was called
  timeout,    // the whole-request time limit ran out
  exists,     // an exclusive creation found the name taken
};

struct error {
  std::string text;
  errorKind kind = errorKind::plain;
  instant until = kNoTime;  // throttled only
  int status = 0;           // throttled only: the HTTP status behind it
};

inline std::unexpected<error> fail(std::string text) {
  return std::unexpected(error{std::move(text)});
}

}  // namespace kestro
