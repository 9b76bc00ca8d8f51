/*
 * Asks Windows at each call whether high contrast is on and which six system colours apply;
 * nothing is cached.
 */
#include "contrast_windows.hpp"

#include <windows.h>

namespace kestro::win {

namespace {

std::uint32_t sysColor(int index) {
  const COLORREF c = GetSysColor(index);
  // COLORREF keeps red in the low byte, so the channels are swapped into 0xRRGGBB: 0x00D77800
  // becomes 0x0078D7.
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

bool highContrastOn() {
#if KESTRO_SYSTEM_SEAMS
  DWORD seam = 0, size = sizeof seam;
  if (RegGetValueW(HKEY_CURRENT_USER, kSeamKey, kHighContrastSeam, RRF_RT_REG_DWORD, nullptr, &seam,
                   &size) == ERROR_SUCCESS) {
    return seam != 0;
  }
#endif
  HIGHCONTRASTW mode{};
  // SystemParametersInfoW needs the size filled in first; a failed call counts as off.
  mode.cbSize = sizeof mode;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof mode, &mode, 0) != FALSE &&
         (mode.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

systemColors systemColorsNow() {
  return {sysColor(COLOR_WINDOW),        sysColor(COLOR_WINDOWTEXT), sysColor(COLOR_HIGHLIGHT),
          sysColor(COLOR_HIGHLIGHTTEXT), sysColor(COLOR_HOTLIGHT),   sysColor(COLOR_GRAYTEXT)};
}

}  // namespace kestro::win
