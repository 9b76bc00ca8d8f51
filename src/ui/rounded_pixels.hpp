#pragma once
// Anti-aliased corners of rounded rectangles: the coverage of an ellipse's
// corner pixels by supersampling, as premultiplied BGRA bytes ready for
// alpha blending, and the bounded cache of the bitmaps made from them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace kestro {

inline constexpr int kMaxCornerRadius = 192;
inline constexpr std::size_t kCornerCacheSize = 96;

// How many of the 8 × 8 sample points of pixel (col, row) of the top-left
// quadrant lie inside the ellipse of radii rx, ry centred on the quadrant's
// inner corner: 0..64.
int cornerCoverage(int rx, int ry, int col, int row);

// A filled ellipse of 2·rx × 2·ry pixels, top row first, four bytes per pixel
// (blue, green, red, alpha, premultiplied) in `color` (0xRRGGBB). Empty when
// a radius is below 1 or above 192.
std::vector<std::uint8_t> kestroCornerPixels(int rx, int ry, std::uint32_t color);

struct roundKey {
  std::int64_t rx = 0;
  std::int64_t ry = 0;
  std::uint32_t color = 0;
  friend auto operator<=>(const roundKey&, const roundKey&) = default;
};

// At most kCornerCacheSize values, evicted first in, first out; a hit does
// not renew an entry. `Value` is the owner of one bitmap: dropping it frees it.
template <class Value>
class cornerCache {
 public:
  Value* find(const roundKey& key) {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }

  Value& insert(const roundKey& key, Value value) {
    if (Value* present = find(key)) return *present = std::move(value);
    if (entries_.size() >= kCornerCacheSize) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
    order_.push_back(key);
    return entries_.insert_or_assign(key, std::move(value)).first->second;
  }

  void clear() {
    entries_.clear();
    order_.clear();
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<roundKey, Value> entries_;
  std::deque<roundKey> order_;
};

}  // namespace kestro
