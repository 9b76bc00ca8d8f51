// Time of one full paint of the widget's main panel into a memory DC, at the
// window size of 96 DPI (484 × 523) and of 192 DPI on a 1080-pixel screen
// (941 × 1016). The first paint at a size creates its fonts and corner
// bitmaps and is reported apart; the median of the repaints after it is the
// steady cost.
//   paint_bench [REPAINTS]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "main_windows.hpp"
#include "schedule.hpp"
#include "settings.hpp"
#include "theme_style_windows.hpp"
#include "time.hpp"
#include "wine_timing.hpp"

namespace {

using kestro::bench::median;
using kestro::bench::nowMs;

struct windowSize {
  int width;
  int height;
};

constexpr windowSize kSizes[] = {{484, 523}, {941, 1016}};

// A day with four outages, one of them possible, so that the timeline and the
// interval list are drawn in full.
kestro::snapshot busyDay(const kestro::appState& app) {
  using std::chrono::hours;
  using std::chrono::minutes;
  const kestro::instant today = kestro::day(kestro::clockNow());
  kestro::snapshot snap;
  snap.Region = std::string(app.region());
  snap.Queue = app.currentQueue;
  snap.Saved = kestro::clockNow() - minutes(20);
  const int starts[] = {1, 7, 13, 19};
  for (int i = 0; i < 4; ++i) {
    kestro::slot s;
    s.Start = today + hours(starts[i]);
    s.End = s.Start + hours(3) + minutes(30);
    s.Possible = i == 2;
    snap.Slots.push_back(s);
  }
  return snap;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestro;
  using namespace kestro::win;
  const int repaints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  shell s;
  s.app.currentQueue = kestro::currentQueueFor(s.app.appPrefs);
  s.app.schedule.currentSnapshot = busyDay(s.app);
  applyTheme(s.theme, s.app.appPrefs.Theme);
  s.moduleHandle = GetModuleHandleW(nullptr);
  s.brandIcon.reset(nativeIcon(s.moduleHandle, 101, 64));
  if (!createMainWindow(s, L"KestroPaintBench")) {
    std::fprintf(stderr, "paint_bench: the widget window could not be created\n");
    return 1;
  }

  const windowDC screen(nullptr);
  std::printf("panelPaint into a memory DC, %d repaints per size (ms):\n", repaints);
  std::printf("  %-12s %9s %9s %9s %9s\n", "size", "first", "median", "lowest", "highest");
  for (const windowSize& each : kSizes) {
    SetWindowPos(s.mainWindow, nullptr, 0, 0, each.width, each.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(s.mainWindow, &client);
    if (client.right != each.width || client.bottom != each.height) {
      std::fprintf(stderr, "paint_bench: asked for %d x %d, the client is %ld x %ld\n", each.width,
                   each.height, client.right, client.bottom);
      return 1;
    }
    const memoryDC memory(CreateCompatibleDC(screen.get()));
    const bitmapHandle bitmap(CreateCompatibleBitmap(screen.get(), each.width, each.height));
    const selectObject selected(memory.get(), bitmap.get());

    double start = nowMs();
    panelPaint(s, memory.get(), clockNow());
    const double first = nowMs() - start;
    std::vector<double> times;
    for (int i = 0; i < repaints; ++i) {
      start = nowMs();
      panelPaint(s, memory.get(), clockNow());
      times.push_back(nowMs() - start);
    }
    char label[32];
    std::snprintf(label, sizeof label, "%d x %d", each.width, each.height);
    std::printf("  %-12s %9.2f %9.2f %9.2f %9.2f\n", label, first, median(times),
                *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
  }
  DestroyWindow(s.mainWindow);
  return 0;
}
