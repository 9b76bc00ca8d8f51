#pragma once
// Move-only owners of Win32 handles: each kind names its empty value and how
// it is released, and the handle is released by the owner's destructor on
// every path.
//
// With KESTRO_COUNT_HANDLES defined (test builds), every owner kind keeps a
// count of its owners that hold a handle, read with liveHandles<Owner>(), so
// tests can prove the absence of leaks where Wine's GetGuiResources answers 0.
// Taking a non-empty handle counts up; releasing it (reset, destructor, or
// release(), which hands it to someone else) counts down; moves leave the count
// alone. Without the macro the counting compiles to nothing. Define it for the
// whole program or not at all: the owners' inline functions differ with it.

#include <windows.h>
#include <winhttp.h>

#include <concepts>
#include <utility>

#ifdef KESTRO_COUNT_HANDLES
#include <atomic>
#endif

namespace kestro {

namespace detail {

#ifdef KESTRO_COUNT_HANDLES
template <typename Owner>
inline std::atomic<int> liveCount{0};
#endif

template <typename Owner>
inline void countHandles([[maybe_unused]] int change) noexcept {
#ifdef KESTRO_COUNT_HANDLES
  liveCount<Owner>.fetch_add(change, std::memory_order_relaxed);
#endif
}

}  // namespace detail

#ifdef KESTRO_COUNT_HANDLES
// How many owners of this type hold a handle now.
template <typename Owner>
[[nodiscard]] int liveHandles() noexcept {
  return detail::liveCount<Owner>.load(std::memory_order_relaxed);
}
#endif

template <typename Kind>
class uniqueHandle {
 public:
  using handle = typename Kind::handle;

  uniqueHandle() noexcept = default;
  explicit uniqueHandle(handle value) noexcept : value_(value) {
    if (value_ != Kind::empty()) count(1);
  }
  ~uniqueHandle() { reset(); }
  uniqueHandle(uniqueHandle&& other) noexcept
      : value_(std::exchange(other.value_, Kind::empty())) {}
  uniqueHandle& operator=(uniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Kind::empty());
    }
    return *this;
  }
  uniqueHandle(const uniqueHandle&) = delete;
  uniqueHandle& operator=(const uniqueHandle&) = delete;

  [[nodiscard]] handle get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Kind::empty(); }
  // Hands the handle to the caller, who must release it.
  [[nodiscard]] handle release() noexcept {
    if (value_ != Kind::empty()) count(-1);
    return std::exchange(value_, Kind::empty());
  }
  // Releases the held handle and takes `value`; resetting to the handle
  // already held keeps it.
  void reset(handle value = Kind::empty()) noexcept {
    if (value == value_) return;
    if (value_ != Kind::empty()) {
      Kind::close(value_);
      count(-1);
    }
    value_ = value;
    if (value_ != Kind::empty()) count(1);
  }

 private:
  static void count(int change) noexcept { detail::countHandles<uniqueHandle>(change); }

  handle value_ = Kind::empty();
};

// Fonts, bitmaps, brushes, pens and regions. An object must not be selected
// into a device context when its owner dies: declare the owner before the
// selectObject that selects it.
template <typename Object>
struct gdiObjectKind {
  using handle = Object;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { DeleteObject(value); }
};
using fontHandle = uniqueHandle<gdiObjectKind<HFONT>>;
using bitmapHandle = uniqueHandle<gdiObjectKind<HBITMAP>>;
using brushHandle = uniqueHandle<gdiObjectKind<HBRUSH>>;
using penHandle = uniqueHandle<gdiObjectKind<HPEN>>;
using regionHandle = uniqueHandle<gdiObjectKind<HRGN>>;

// A device context made by CreateCompatibleDC.
struct memoryDCKind {
  using handle = HDC;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { DeleteDC(value); }
};
using memoryDC = uniqueHandle<memoryDCKind>;

struct iconKind {
  using handle = HICON;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { DestroyIcon(value); }
};
using iconHandle = uniqueHandle<iconKind>;

// A menu that is not attached to a window (a window destroys its own menu).
// Destroying a menu destroys its submenus too.
struct menuKind {
  using handle = HMENU;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { DestroyMenu(value); }
};
using menuHandle = uniqueHandle<menuKind>;

// A key opened or created by RegOpenKeyExW or RegCreateKeyExW, never a
// predefined root such as HKEY_CURRENT_USER.
struct regKeyKind {
  using handle = HKEY;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { RegCloseKey(value); }
};
using regKey = uniqueHandle<regKeyKind>;

// Process, thread and synchronisation handles, which fail as nullptr. File
// handles fail as INVALID_HANDLE_VALUE and need a kind of their own.
struct kernelKind {
  using handle = HANDLE;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { CloseHandle(value); }
};
using ownedHandle = uniqueHandle<kernelKind>;

// Files and folders opened by CreateFileW.
struct fileKind {
  using handle = HANDLE;
  static handle empty() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(handle value) noexcept { CloseHandle(value); }
};
using fileHandle = uniqueHandle<fileKind>;

// Sessions, connections and requests of WinHTTP.
struct internetKind {
  using handle = HINTERNET;
  static handle empty() noexcept { return nullptr; }
  static void close(handle value) noexcept { WinHttpCloseHandle(value); }
};
using internetHandle = uniqueHandle<internetKind>;

// The device context of a window (or of the screen, for no window) from
// GetDC; it goes back with ReleaseDC, which needs the window as well.
class windowDC {
 public:
  windowDC() noexcept = default;
  [[nodiscard]] explicit windowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {
    if (dc_) count(1);
  }
  ~windowDC() { reset(); }
  windowDC(windowDC&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
  windowDC& operator=(windowDC&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  windowDC(const windowDC&) = delete;
  windowDC& operator=(const windowDC&) = delete;

  [[nodiscard]] HDC get() const noexcept { return dc_; }
  [[nodiscard]] HWND window() const noexcept { return window_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }
  void reset() noexcept {
    if (dc_) {
      ReleaseDC(window_, dc_);
      count(-1);
    }
    window_ = nullptr;
    dc_ = nullptr;
  }

 private:
  static void count(int change) noexcept { detail::countHandles<windowDC>(change); }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// What SelectObject can put into a device context and hand back. Regions are
// left out: selecting one sets the clip region and returns no object.
template <typename Object>
concept selectableObject = std::same_as<Object, HFONT> || std::same_as<Object, HBITMAP> ||
    std::same_as<Object, HBRUSH> || std::same_as<Object, HPEN>;

// Selects an object into a device context for one scope and puts the one it
// replaced back when the scope ends, however it ends. A failed selection
// (false) restores nothing.
class selectObject {
 public:
  // An unnamed selection would end at once, so it has to be kept in a variable.
  template <selectableObject Object>
  [[nodiscard]] selectObject(HDC dc, Object object) noexcept
      : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~selectObject() {
    if (*this) SelectObject(dc_, previous_);
  }
  selectObject(const selectObject&) = delete;
  selectObject& operator=(const selectObject&) = delete;

  // False when the selection failed (a region's failure is HGDI_ERROR).
  explicit operator bool() const noexcept {
    return previous_ != nullptr && previous_ != HGDI_ERROR;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace kestro
