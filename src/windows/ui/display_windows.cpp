#include "display_windows.hpp"

#include "system_calls_windows.hpp"
#include "win_handles.hpp"

namespace kestro::win {

namespace {

// Rounded corners drawn by the desktop window manager, which only Windows 11
// (build 22000) knows; Windows 10 refuses the attribute, and Wine, which has
// no window manager of its own to round anything, answers every attribute
// with success, so it is not asked.
bool dwmRoundCorners(HWND window) {
  const auto setAttribute = roundedCornersAttribute();
  constexpr DWORD kWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
  constexpr int kRound = 2;                      // DWMWCP_ROUND
  return setAttribute &&
         SUCCEEDED(setAttribute(window, kWindowCornerPreference, &kRound, sizeof kRound));
}

}  // namespace

void readClient(HWND window, geometry& g) {
  RECT r{};
  if (!GetClientRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return;
  g.client.width = r.right - r.left;
  g.client.height = r.bottom - r.top;
}

int widgetDPI(HWND window) {
  const auto forWindow = getDpiForWindow();
  const UINT dpi = forWindow ? forWindow(window) : 0;
  return dpi != 0 ? static_cast<int>(dpi) : 96;
}

pixelRect workArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  info.rcWork = {0, 0, 900, 700};
  GetMonitorInfoW(monitor, &info);
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

void placeWidget(HWND window, geometry& g, const pixelRect& work, bool moveFirst) {
  if (g.placingWidget) return;
  struct guard {
    bool& flag;
    explicit guard(bool& f) : flag(f) { flag = true; }
    ~guard() { flag = false; }
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;
  } placing(g.placingWidget);

  constexpr int kMargin = 12;  // physical pixels: the gap to the taskbar is not scaled
  if (moveFirst) {
    SetWindowPos(window, HWND_TOPMOST, work.right - g.client.width - kMargin,
                 work.bottom - g.client.height - kMargin, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  const pixelSize size =
      widgetDimensions(widgetDPI(window), work.right - work.left, work.bottom - work.top);
  SetWindowPos(window, HWND_TOPMOST, work.right - size.width - kMargin,
               work.bottom - size.height - kMargin, size.width, size.height, SWP_NOACTIVATE);
  readClient(window, g);
  shapeWidget(window, g);
}

void shapeWidget(HWND window, geometry& g) {
  if (!window) return;
  if (!g.systemCornersAsked) {
    g.systemCornersAsked = true;
    g.systemCorners = dwmRoundCorners(window);
    if (g.systemCorners) SetWindowRgn(window, nullptr, TRUE);
  }
  if (g.systemCorners) return;
  if (g.client.width == g.shapedWidth && g.client.height == g.shapedHeight) return;
  const pixelSize curve = windowCurve(g.client.width, g.client.height);
  // A rounded-rectangle region leaves out its right and bottom bounds; one
  // past the client keeps the last column and row, where the edge line is.
  regionHandle region(
      CreateRoundRectRgn(0, 0, g.client.width + 1, g.client.height + 1, curve.width, curve.height));
  if (!region) return;
  // On success the window owns the region; on failure ours deletes it.
  if (SetWindowRgn(window, region.get(), TRUE) == 0) return;
  (void)region.release();
  g.shapedWidth = g.client.width;
  g.shapedHeight = g.client.height;
}

}  // namespace kestro::win
