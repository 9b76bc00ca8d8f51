#include "panel_paint_windows.hpp"

#include "hover_windows.hpp"
#include "startup_windows.hpp"
#include "theme_panel.hpp"
#include "theme_style_windows.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

namespace {

UINT alignFlags(textAlign align) {
  switch (align) {
    case textAlign::centre:
      return kCentre;
    case textAlign::right:
      return kRight;
    case textAlign::left:
      break;
  }
  return kLeft;
}

constexpr UINT kWrapFlags = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// The height `text` takes when wrapped into `rect`.
LONG wrappedBottom(HDC dc, const std::wstring& text, RECT rect) {
  DrawTextW(dc, text.c_str(), -1, &rect, kWrapFlags | DT_CALCRECT);
  return rect.bottom;
}

// Word-wrapped text in a box; what does not fit ends in "…". DrawText only
// shortens a line that is too wide by itself, so a text with more lines than
// the box holds is cut here, at the longest start that fits with the "…".
void wrappedText(canvas& c, std::string_view text, const field& f, int size, std::uint32_t color) {
  if (text.find('\0') != std::string_view::npos) return;
  const HDC dc = c.dc();
  const selectObject font(dc, c.font(size, false));
  SetTextColor(dc, rgb(color));
  SetBkMode(dc, TRANSPARENT);
  const pixelRect box = c.client().textRect(f.x, f.y, f.x + f.w, f.y + f.h);
  RECT rect{box.left, box.top, box.right, box.bottom};
  std::wstring lines = wide(text);
  if (wrappedBottom(dc, lines, rect) > rect.bottom) {
    const auto shortened = [&](std::size_t n) {
      if (n > 0 && IS_HIGH_SURROGATE(lines[n - 1])) --n;  // never half a pair
      std::wstring out = lines.substr(0, n);
      while (!out.empty() && out.back() == L' ') out.pop_back();
      return out + L"…";
    };
    std::size_t fits = 0, tooLong = lines.size();
    while (tooLong - fits > 1) {
      const std::size_t mid = fits + (tooLong - fits) / 2;
      if (wrappedBottom(dc, shortened(mid), rect) <= rect.bottom) {
        fits = mid;
      } else {
        tooLong = mid;
      }
    }
    lines = shortened(fits);
  }
  DrawTextW(dc, lines.c_str(), -1, &rect, kWrapFlags);
}

class painter {
 public:
  painter(canvas& c, const themeState& theme) : c_(c), theme_(theme) {}

  std::uint32_t color(ink which) const {
    const palette& p = theme_.activePalette;
    switch (which) {
      case ink::none:
        return kNoFill;
      case ink::background:
        return p.background;
      case ink::card:
        return p.card;
      case ink::line:
        return p.line;
      case ink::text:
        return p.text;
      case ink::subtext:
        return p.subtext;
      case ink::faint:
        return p.faint;
      case ink::outage:
        return p.outage;
      case ink::accent:
        return p.accent;
      case ink::good:
        return p.good;
      case ink::selectedFill:
        return p.selectedFill;
      case ink::possible:
        return p.possible;
      case ink::button1:
        return button_.first;
      case ink::button2:
        return button_.second;
      case ink::button3:
        return button_.third;
    }
    return p.text;
  }

  void draw(const mark& m) {
    const palette& p = theme_.activePalette;
    const field& f = m.at;
    switch (m.kind) {
      case markKind::text:
        c_.txt(m.text, f.x, f.y, f.w, m.size, color(m.color), m.bold,
               alignFlags(m.align) | (m.mayCut ? kMayCut : 0u));
        break;
      case markKind::box: {
        const std::uint32_t fill = color(m.color);
        c_.box(f.x, f.y, f.w, f.h, m.radius, m.faded ? blendHover(fill, p.background, 55) : fill);
        break;
      }
      case markKind::outline:
        c_.outlined(f, m.radius, m.thickness, color(m.color), m.inner, color(m.fill));
        break;
      case markKind::line:
        c_.ln(f.x, f.y, f.x + f.w, f.y + f.h, color(m.color));
        break;
      case markKind::button:
        button_ = panelButton(c_, p, f, m.radius, color(m.color), m.hovered, m.ringed);
        break;
      case markKind::card:
        styledCard(c_, f.x, f.y, f.w, f.h, theme_.activeStyle, p, theme_.surfaceColor, m.lifted);
        break;
      case markKind::track:
        paintTrack(c_, p, theme_.highContrast, f, m.radius, color(m.color));
        break;
      case markKind::outage:
        paintOutage(c_, p, theme_.highContrast, f, m.radius, m.possible);
        break;
      case markKind::brand: {
        // The mark grows with the panel, or at 200 % it would sit at half
        // size in a corner of its own.
        const clientArea& client = c_.client();
        c_.drawBrand(client.px(f.x), client.py(f.y), client.px(f.w));
        break;
      }
      case markKind::custom:
        if (m.custom == customDrawing::themePreview) themePreview(m);
        if (m.custom == customDrawing::wrappedText)
          wrappedText(c_, m.text, f, m.size, color(m.color));
        break;
    }
  }

  // Theme `m.index` on its own background, as a compact card of its style.
  // `lifted`: the widget shows this theme now, so the colours in force are
  // its colours ("system" in Windows' app mode as it was applied).
  void themePreview(const mark& m) {
    if (m.index < 0 || m.index >= kThemeCount) return;
    const std::string_view key = themes()[static_cast<std::size_t>(m.index)].key;
    const bool light =
        m.lifted ? theme_.activePalette == themePalette("light", false) : systemLight();
    const palette& tp = themePalette(key, light);
    const themeStyle ts = styleOf(key);
    c_.outlined(m.at, m.radius, m.thickness, tp.line, m.inner, tp.background);
    const field card = themePreviewCard(m.at);
    styledCard(c_, card.x, card.y, card.w, card.h, ts, tp, styleSurface(ts, tp), false);
  }

 private:
  canvas& c_;
  const themeState& theme_;
  buttonColors button_;
};

}  // namespace

void paintElements(canvas& c, const themeState& theme, const std::vector<panelElement>& list) {
  painter paint(c, theme);
  for (const panelElement& e : list) {
    for (const mark& m : e.marks) paint.draw(m);
  }
}

}  // namespace kestro::win
