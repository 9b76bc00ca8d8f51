/*
 * Turns an outage part or the hours of a day into marks, scaling times and labels by integer
 * arithmetic onto a track the caller places.
 */
#include "power_marks.hpp"

#include <algorithm>

#include "headline.hpp"

namespace kestro {

std::vector<mark> outagePartMarks(const outagePart& part, instant dayStart, int x0, int width,
                                  int y, int h, ink color) {
  const int a = x0 + timelineX(part.from, dayStart) * width / kTimelineWidth;
  int b = x0 + timelineX(part.to, dayStart) * width / kTimelineWidth;
  b = std::max(b, a + 2);  // a short outage still shows
  const int w = b - a;
  // Half the width at most, so the fades of two inexact ends never overlap: w = 10 gives 5, w = 2
  // gives 1.
  const int fade = std::min(8, w / 2);
  std::vector<mark> out{boxMark({a, y, w, h}, 0, color)};
  mark faded = boxMark({a, y, fade, h}, 0, color);
  faded.faded = true;
  if (!part.fromExact) out.push_back(faded);
  faded.at.x = b - fade;
  if (!part.toExact) out.push_back(faded);
  return out;
}

std::vector<mark> hourMarks(int x0, int span, int y, int size, ink color) {
  static constexpr const char* kHours[] = {"00", "06", "12", "18", "24"};
  std::vector<mark> out;
  for (int i = 0; i < 5; ++i) {
    // Multiplying before dividing keeps the last label exactly at span: 318 gives offsets 0, 79,
    // 159, 238, 318.
    out.push_back(textMark(kHours[i], x0 + i * span / 4, y, 20, size, color, false));
  }
  return out;
}

}  // namespace kestro
