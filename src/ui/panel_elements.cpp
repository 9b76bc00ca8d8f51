/*
 * Builds the elements and marks that the panels are made of, and answers questions about a
 * finished list. The builder's methods append an element and return it, so the caller can attach
 * its marks; the mark functions fill in the fields that their kind needs. Hit testing and focus
 * movement then work from the list alone, by id, area and the focusable state.
 */
#include "panel_elements.hpp"

#include <algorithm>

#include "hover.hpp"
#include "text.hpp"

namespace kestro {

// The returned reference points into the list, so set the marks before adding the next element,
// which may move the others.
panelElement& panelBuilder::add(panelElement e) {
  out_.push_back(std::move(e));
  return out_.back();
}

panelElement& panelBuilder::decoration() {
  return add({});
}

panelElement& panelBuilder::text(std::string_view name, field rect) {
  panelElement e;
  if (!name.empty()) e.role = accRole::staticText;
  e.name = std::string(name);
  e.rect = rect;
  return add(std::move(e));
}

panelElement& panelBuilder::control(accRole role, std::string name, field rect, int id,
                                    panelAction action, unsigned states) {
  // Focusable is added here for every control, which is what puts it into focusOrder; unavailable
  // controls keep it as well.
  states |= kAccFocusable;
  if (focused(id)) states |= kAccFocused;
  return add({role, std::move(name), states, rect, id, std::move(action), {}});
}

// Without the focusable state the element stays out of focusOrder, yet its id lets actingAt find
// it under the pointer.
panelElement& panelBuilder::pointerOnly(accRole role, std::string name, field rect, int id,
                                        panelAction action) {
  return add({role, std::move(name), 0, rect, id, std::move(action), {}});
}

panelElement& panelBuilder::list(std::string_view name, field rect) {
  return add({accRole::list, std::string(name), 0, rect, kNoId, {}, {}});
}

panelElement& panelBuilder::item(std::string name, field rect) {
  return add({accRole::listItem, std::move(name), 0, rect, kNoId, {}, {}});
}

mark textMark(std::string_view text, int x, int y, int w, int size, ink color, bool bold,
              textAlign align) {
  mark m;
  m.kind = markKind::text;
  m.at = {x, y, w, size + 10};
  m.text = std::string(text);
  m.size = size;
  m.color = color;
  m.bold = bold;
  m.align = align;
  return m;
}

mark textMark(std::string_view text, textSpot at, ink color, bool bold, textAlign align) {
  return textMark(text, at.x, at.y, at.w, at.size, color, bold, align);
}

mark boxMark(field at, int radius, ink color) {
  mark m;
  m.kind = markKind::box;
  m.at = at;
  m.radius = radius;
  m.color = color;
  return m;
}

mark outlineMark(field at, int radius, int thickness, ink ring, int inner, ink fill) {
  mark m;
  m.kind = markKind::outline;
  m.at = at;
  m.radius = radius;
  m.thickness = thickness;
  m.color = ring;
  m.inner = inner;
  m.fill = fill;
  return m;
}

mark lineMark(int x1, int y1, int x2, int y2, ink color) {
  mark m;
  m.kind = markKind::line;
  // Width and height hold the distance to the second point, so a vertical line has a width of 0.
  m.at = {x1, y1, x2 - x1, y2 - y1};
  m.color = color;
  return m;
}

mark buttonMark(field at, int radius, ink fill, bool hovered, bool ringed) {
  mark m;
  m.kind = markKind::button;
  m.at = at;
  m.radius = radius;
  m.color = fill;
  m.hovered = hovered;
  m.ringed = ringed;
  return m;
}

std::string spoken(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool symbol = false;
    for (const std::string_view mark : {"▾", "↗", "›", "✓"}) {
      if (text.substr(i).starts_with(mark)) {
        // Skips all bytes of the symbol at once and then drops the spaces before it, so "Київ  ▾"
        // becomes "Київ".
        i += mark.size();
        while (!out.empty() && out.back() == ' ') out.pop_back();
        symbol = true;
        break;
      }
    }
    if (!symbol) out += text[i++];
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

field spanOf(field first, field last) {
  // Takes left and top from the first and right and bottom from the last, with 2 units more on
  // top: interval rows 0 and 3 give y 308 and height 95.
  return {first.x, first.y - 2, last.x + last.w - first.x, last.y + last.h - first.y + 2};
}

void describeNav(panelBuilder& t) {
  constexpr triple kBackName{"Назад", "Назад", "Back"};
  constexpr triple kCloseName{"Закрыть", "Закрити", "Close"};
  const int lang = t.in().lang;
  t.pointerOnly(accRole::pushButton, std::string(tr(kBackName, lang)), kNavBack, kBackId,
                {actKind::back})
      .marks = {buttonMark(kNavBack, 13, ink::selectedFill, t.hovered(kBackId), false),
                textMark("‹", 18, 21, 41, 22, ink::button3, true, textAlign::centre)};
  t.pointerOnly(accRole::pushButton, std::string(tr(kCloseName, lang)), kNavClose, kCloseId,
                {actKind::close})
      .marks = {buttonMark(kNavClose, 13, ink::card, t.hovered(kCloseId), false),
                textMark("×", 385, 22, 36, 21, ink::button2, false, textAlign::centre)};
}

mark cardMark(field at, bool lifted) {
  mark m;
  m.kind = markKind::card;
  m.at = at;
  m.lifted = lifted;
  return m;
}

mark trackMark(field at, int radius, ink fill) {
  mark m;
  m.kind = markKind::track;
  m.at = at;
  m.radius = radius;
  m.color = fill;
  return m;
}

mark outageMark(field at, int radius, bool possible) {
  mark m;
  m.kind = markKind::outage;
  m.at = at;
  m.radius = radius;
  m.possible = possible;
  return m;
}

int elementWithId(const std::vector<panelElement>& list, int id) {
  // Elements without an action share kNoId, so it cannot identify one.
  if (id == kNoId) return -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int actingAt(const std::vector<panelElement>& list, int x, int y) {
  int best = kNoId;
  long bestArea = 0;
  for (const panelElement& e : list) {
    if (e.id == kNoId || !e.rect.holds(x, y)) continue;
    const long area = static_cast<long>(e.rect.w) * e.rect.h;
    // The smallest element under the point wins, so a control inside a larger one gets the click;
    // of equal areas the earlier stays.
    if (best == kNoId || area < bestArea) {
      best = e.id;
      bestArea = area;
    }
  }
  return best;
}

std::vector<int> focusOrder(const std::vector<panelElement>& list) {
  std::vector<int> order;
  for (const panelElement& e : list) {
    if (e.states & kAccFocusable) order.push_back(e.id);
  }
  return order;
}

int focusMove(const std::vector<panelElement>& list, int focus, bool back) {
  const std::vector<int> order = focusOrder(list);
  if (order.empty()) return focus;
  const auto at = std::ranges::find(order, focus);
  // A focus that is not in the list enters at the first control, or at the last when moving back.
  if (at == order.end()) return back ? order.back() : order.front();
  const auto i = static_cast<std::size_t>(at - order.begin());
  const std::size_t n = order.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: back from 0 of
  // 3 gives (0 + 3 − 1) % 3 = 2.
  return order[back ? (i + n - 1) % n : (i + 1) % n];
}

}  // namespace kestro
