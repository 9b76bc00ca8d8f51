// Every line of every panel fits its box: each state of the paint image test,
// in each of the three languages at 96, 120, 144 and 192 DPI, is painted with
// the canvas noting each line it draws, its rectangle and its font; each line
// is then measured in that font and must fit the rectangle's width without the
// "…" that DrawText would put in. Only lines drawn as free-form outside text
// (kMayCut) may be longer.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "paint_states.hpp"
#include "rounded_windows.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace {

using namespace kestro::testing;
using kestro::win::drawnText;

constexpr const char* kLanguages[] = {"ru", "uk", "en"};

// The width of `line` in `font`, as DrawText lays out one line.
LONG widthOf(HDC dc, HFONT font, const std::wstring& line) {
  const kestro::selectObject selected(dc, font);
  RECT rect{0, 0, 0, 0};
  DrawTextW(dc, line.c_str(), -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return rect.right - rect.left;
}

class TextFit : public paintedPanel {};

TEST_P(TextFit, EveryLineFitsItsBox) {
  const kestro::memoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  GetParam().setUp(s_);
  if (HasFatalFailure()) return;
  for (int lang = 0; lang < 3; ++lang) {
    s_.app.appPrefs.Lang = lang;
    for (const int dpi : kDpis) {
      std::vector<drawnText> lines;
      s_.drawing.textLog = &lines;
      const std::optional<image> painted = paintAt(dpi);
      s_.drawing.textLog = nullptr;
      ASSERT_TRUE(painted) << "no bitmap to paint into";
      EXPECT_FALSE(lines.empty());
      for (const drawnText& line : lines) {
        if (line.mayCut || !line.font) continue;
        const LONG width = widthOf(dc.get(), line.font, line.text);
        const LONG room = line.rect.right - line.rect.left;
        EXPECT_LE(width, room) << GetParam().name << ", " << kLanguages[lang] << ", " << dpi
                               << " DPI: \"" << kestro::narrow(line.text) << "\" is " << width
                               << " px wide in a box of " << room;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, TextFit, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<paintState>& state) {
                           std::string name = state.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
