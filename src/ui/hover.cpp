#include "hover.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kestro {

std::uint32_t blendHover(std::uint32_t a, std::uint32_t b, int percent) {
  const auto p = static_cast<std::uint32_t>(std::clamp(percent, 0, 100));
  std::uint32_t mixed = 0;
  for (const int shift : {0, 8, 16}) {
    const std::uint32_t ca = (a >> shift) & 0xFF;
    const std::uint32_t cb = (b >> shift) & 0xFF;
    mixed |= (((100 - p) * ca + p * cb + 50) / 100) << shift;
  }
  return mixed;
}

double hoverLuminance(std::uint32_t color) {
  const auto linear = [](std::uint32_t component) {
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((color >> 16) & 0xFF) + 0.7152 * linear((color >> 8) & 0xFF) +
         0.0722 * linear(color & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = hoverLuminance(a);
  const double lb = hoverLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

hoverPaint hoverColors(const palette& p) {
  const std::uint32_t fill = blendHover(p.card, p.accent, 78);
  // 0.179 is where black and white text have equal contrast on the fill.
  if (hoverLuminance(fill) > 0.179) return {fill, blendHover(p.accent, 0xFFFFFF, 25), 0x000000};
  return {fill, blendHover(p.accent, 0x000000, 25), 0xFFFFFF};
}

namespace {

constexpr std::array<field, 14> kMainFields{{
    {},
    {62, 41, 183, 26},    // settlement name, its ring clear of the title and the text
    {250, 21, 83, 32},    // group button
    {339, 21, 39, 32},    // settings
    {385, 21, 36, 32},    // close
    {18, 67, 104, 33},    // today
    {128, 67, 110, 33},   // tomorrow
    {244, 67, 137, 33},   // other outages
    {388, 67, 34, 33},    // refresh
    {18, 437, 230, 29},   // refresh mode
    {250, 437, 90, 29},   // schedule link
    {342, 437, 80, 29},   // region link
    {18, 437, 225, 29},   // incidents footer, left
    {251, 437, 171, 29},  // incidents footer, right
}};

constexpr int kNoticeTop = 180;
constexpr int kNoticeStep = 58;
constexpr int kNoticeHeight = 54;

}  // namespace

field mainField(int id) {
  if (id >= kFieldSettlement && id <= kFieldIncidentsRight) {
    return kMainFields[static_cast<std::size_t>(id)];
  }
  if (id >= kFieldNotice &&
      id - kFieldNotice <= (std::numeric_limits<int>::max() - kNoticeTop) / kNoticeStep - 1) {
    return {18, kNoticeTop + kNoticeStep * (id - kFieldNotice), 404, kNoticeHeight};
  }
  return {};
}

field intervalRow(int j) {
  return {18, 310 + 24 * j, 404, 21};
}

int hitMainHover(int x, int y, int selectedTab, int noticeCount) {
  for (int id = kFieldSettlement; id <= kFieldRefresh; ++id) {
    if (mainField(id).holds(x, y)) return id;
  }
  if (selectedTab != 2) {
    for (int id = kFieldRefreshMode; id <= kFieldRegionLink; ++id) {
      if (mainField(id).holds(x, y)) return id;
    }
    return kFieldNone;
  }
  for (int id = kFieldIncidentsLeft; id <= kFieldIncidentsRight; ++id) {
    if (mainField(id).holds(x, y)) return id;
  }
  // The notice cards stack down the panel with a 4-unit gap between them.
  if (18 <= x && x < 422 && y >= kNoticeTop) {
    const int i = (y - kNoticeTop) / kNoticeStep;
    if (i < noticeCount && y < kNoticeTop + kNoticeStep * i + kNoticeHeight)
      return kFieldNotice + i;
  }
  return kFieldNone;
}

}  // namespace kestro
