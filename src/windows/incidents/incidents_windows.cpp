#include "incidents_windows.hpp"

#include <utility>

#include "hover.hpp"
#include "hover_windows.hpp"
#include "incidents.hpp"
#include "shell_windows.hpp"
#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

namespace {

constexpr UINT kWrapFlags = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// The height `text` takes when wrapped into `rect`.
LONG wrappedBottom(HDC dc, const std::wstring& text, RECT rect) {
  DrawTextW(dc, text.c_str(), -1, &rect, kWrapFlags | DT_CALCRECT);
  return rect.bottom;
}

// Word-wrapped text in a box; what does not fit ends in "…". DrawText only
// shortens a line that is too wide by itself, so a text with more lines than
// the box holds is cut here, at the longest start that fits with the "…".
void wrapIncident(canvas& c, std::string_view text, int x, int y, int w, int h, int size,
                  std::uint32_t color) {
  if (text.find('\0') != std::string_view::npos) return;
  const HDC dc = c.dc();
  const selectObject font(dc, c.font(size, false));
  SetTextColor(dc, rgb(color));
  SetBkMode(dc, TRANSPARENT);
  const pixelRect box = c.client().textRect(x, y, x + w, y + h);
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

}  // namespace

void refreshIncidents(shell& s, bool force) {
  if (!s.mainWindow) return;
  incidentState& state = s.app.incidents;
  const bool watched =
      incidentsWatched(s.app.appPrefs.RefreshMinutes, s.widgetVisible, s.selectedTab);
  auto job = beginIncidentRefresh(state, s.app.region(), clockNow(), force, watched);
  if (!job) return;
  s.app.incidentDownloads.start(
      std::move(*job),
      [client = s.incidentClient](const incidentJob& copy) {
        return runIncidentJob(*client, copy);
      },
      [&s](incidentResult r) {
        if (acceptIncidents(s.app.incidents, std::move(r))) redrawSettings(s);
      });
  redrawSettings(s);
}

void reloadIncidents(shell& s) {
  if (s.app.incidents.current.Region == s.app.region()) return;
  kestro::reloadIncidents(s.app.incidents, s.app.region());
  redrawSettings(s);
}

void clickIncident(shell& s, pixelPoint p) {
  const std::string target = incidentClickTarget(s.app.incidents.current, s.app.region(), p.x, p.y);
  if (!target.empty()) openURL(s, target);
}

int noticeCount(const shell& s) {
  return static_cast<int>(s.app.incidents.current.Notices.size());
}

bool incidentsFetching(const shell& s) {
  return s.app.incidents.fetching;
}

bool incidentActiveNow(const shell& s, instant now) {
  const incidentState& state = s.app.incidents;
  if (state.failed) return false;
  for (const incidentNotice& notice : state.current.Notices) {
    if (active(state.current, now, notice)) return true;
  }
  return false;
}

void paintIncidents(shell& s, canvas& c, instant now) {
  const palette& p = s.theme.activePalette;
  const int lang = s.app.lang();
  const incidentState& state = s.app.incidents;
  const incidentData& data = state.current;
  c.txt(tr(kIncidentHeading, lang), kIncidentHeadingSpot, p.text, true);
  c.txt(tr(kIncidentSubheading, lang), kIncidentSubheadingSpot, p.subtext, false);
  const bool doubtful = unconfirmed(data, state.failed, now);
  if (!data.Notices.empty()) {
    if (doubtful) {
      c.txt(tr(kIncidentCachedHint, lang), kIncidentHintSpot, p.possible, false);
    } else {
      c.txt(tr(kIncidentClickHint, lang), kIncidentHintSpot, p.subtext, false);
    }
    int id = kFieldNotice;
    for (const incidentNotice& notice : data.Notices) {
      const bool hovered = s.mainHover == id;
      const field card = mainField(id);
      const int top = card.y;
      const std::uint32_t textColor =
          panelButton(c, p, card, 12, p.card, hovered, mainFocusShown(s, id)).first;
      std::uint32_t headerColor = p.accent;
      if (hovered) {
        headerColor = textColor;
      } else if (noticeAlarm(data, notice, state.failed, now)) {
        headerColor = p.outage;
      }
      // The source's name comes with the report, as long as its author made it.
      c.txt(noticeLabel(notice, lang) + "  ·  " + incidentTime(notice.At) + "  ↗", 30, top + 4, 380,
            11, headerColor, true, kLeft | kMayCut);
      wrapIncident(c, notice.Text, 30, top + 21, 380, 30, 12, textColor);
      ++id;
    }
  } else {
    const field card = kNoIncidentCard, note = kNoIncidentNote;
    c.box(card.x, card.y, card.w, card.h, 20, p.card);
    c.txt(emptyIncidentsTitle(data, state.fetching, state.failed, now, lang), kNoIncidentTitleSpot,
          p.text, true);
    wrapIncident(c, tr(kNoReportNote, lang), note.x, note.y, note.w, note.h, 13, p.subtext);
  }
  if (!isZero(data.Checked)) {
    c.txt(std::string(tr(kIncidentChecked, lang)) + incidentTime(data.Checked) + " · Ritmo UA",
          kIncidentCheckedSpot, p.faint, false);
  }
  const std::uint32_t lookupColor =
      panelButton(c, p, mainField(kFieldIncidentsLeft), 12, p.card,
                  s.mainHover == kFieldIncidentsLeft, mainFocusShown(s, kFieldIncidentsLeft))
          .third;
  c.txt(tr(kIncidentLookupButton, lang), 22, 444, 217, 12, lookupColor, true, kCentre);
  const std::uint32_t regionColor =
      panelButton(c, p, mainField(kFieldIncidentsRight), 12, p.card,
                  s.mainHover == kFieldIncidentsRight, mainFocusShown(s, kFieldIncidentsRight))
          .third;
  c.txt(tr(kIncidentRegionButton, lang), 255, 444, 163, 12, regionColor, true, kCentre);
}

}  // namespace kestro::win
