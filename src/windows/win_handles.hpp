#pragma once
// Move-only owners of Win32 handles: each kind names its empty value and how
// it is released, and the handle is released by the owner's destructor on
// every path.

#include <windows.h>
#include <winhttp.h>

#include <utility>

namespace kestro {

template <typename Kind>
class uniqueHandle {
 public:
  using handle = typename Kind::handle;

  uniqueHandle() noexcept = default;
  explicit uniqueHandle(handle value) noexcept : value_(value) {}
  ~uniqueHandle() { reset(); }
  uniqueHandle(uniqueHandle&& other) noexcept : value_(other.release()) {}
  uniqueHandle& operator=(uniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  uniqueHandle(const uniqueHandle&) = delete;
  uniqueHandle& operator=(const uniqueHandle&) = delete;

  handle get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Kind::empty(); }
  [[nodiscard]] handle release() noexcept { return std::exchange(value_, Kind::empty()); }
  void reset(handle value = Kind::empty()) noexcept {
    if (value_ != Kind::empty()) Kind::close(value_);
    value_ = value;
  }

 private:
  handle value_ = Kind::empty();
};

// Sessions, connections and requests of WinHTTP.
struct internetKind {
  using handle = HINTERNET;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { WinHttpCloseHandle(value); }
};
using internetHandle = uniqueHandle<internetKind>;

}  // namespace kestro
