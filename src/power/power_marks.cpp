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
  const int fade = std::min(8, w / 2);
  std::vector<mark> out{boxMark({a, y, w, h}, 0, color)};
  mark faded = boxMark({a, y, fade, h}, 0, color);
  faded.faded = true;
  if (!part.fromExact) out.push_back(faded);
  faded.at.x = b - fade;
  if (!part.toExact) out.push_back(faded);
  return out;
}

}  // namespace kestro
