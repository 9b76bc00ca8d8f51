#pragma once
// Windows' high-contrast mode and its colours.

#include "high_contrast.hpp"

namespace kestro::win {

// Whether high-contrast mode is on. Test builds (KESTRO_SYSTEM_SEAMS) take
// the answer from kHighContrastSeam when that value exists, since Wine can
// neither switch the mode nor report it on.
bool highContrastOn();
// The system colours the mode draws with.
systemColors systemColorsNow();

#if KESTRO_SYSTEM_SEAMS
// Under HKEY_CURRENT_USER: a DWORD named HighContrast, 0 or 1.
inline constexpr wchar_t kSeamKey[] = L"Software\\KestroTray.Seams";
inline constexpr wchar_t kHighContrastSeam[] = L"HighContrast";
#endif

}  // namespace kestro::win
