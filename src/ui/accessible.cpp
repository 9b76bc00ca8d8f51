/*
 * Reduces a panel's description to the elements a screen reader needs, finds one by point or by
 * focus id, and supplies the words for roles, states and actions. The searches return positions in
 * the list they are given, not element ids, so a result is meaningful only with that same list.
 */
#include "accessible.hpp"

#include <algorithm>
#include <array>

#include "panel_description.hpp"

namespace kestro {

namespace {

std::vector<panelElement> withoutDrawings(std::vector<panelElement> list) {
  // Erasing keeps the remaining elements in their original order, which is the reading order.
  std::erase_if(list, [](const panelElement& e) { return e.role == accRole::none; });
  for (panelElement& e : list) e.marks.clear();
  return list;
}

}  // namespace

std::vector<panelElement> accessibleTree(const panelInputs& in) {
  return withoutDrawings(describePanel(in));
}

int accessibleHit(const std::vector<panelElement>& tree, int x, int y) {
  int best = -1;
  long bestArea = 0;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const field& r = tree[i].rect;
    const long area = static_cast<long>(r.w) * r.h;
    // The strict comparison keeps the earlier of two elements with equal area. A 196 × 38 card has
    // area 7448 and beats the larger list around it, whichever of them comes first.
    if (r.holds(x, y) && (best < 0 || area < bestArea)) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  }
  return best;
}

int accessibleFocused(const std::vector<panelElement>& tree, int focus) {
  // Without this check, a search for "no focus" would match the first element whose own id is
  // kNoId.
  if (focus == kNoId) return -1;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].id == focus) return static_cast<int>(i);
  }
  return -1;
}

std::string_view accRoleName(accRole role) {
  switch (role) {
    case accRole::none:
    case accRole::staticText:
      return "text";
    case accRole::pushButton:
      return "pushbutton";
    case accRole::menuButton:
      return "menubutton";
    case accRole::pageTab:
      return "pagetab";
    case accRole::list:
      return "list";
    case accRole::listItem:
      return "listitem";
    case accRole::link:
      return "link";
  }
  // Reached only by a value that matches none of the cases above.
  return "text";
}

std::vector<std::string_view> accStateNames(unsigned states) {
  // The table's order is the order of the output, and state bits without an entry are ignored.
  static constexpr std::array<std::pair<accState, std::string_view>, 5> kNames{{
      {kAccFocusable, "focusable"},
      {kAccFocused, "focused"},
      {kAccSelectable, "selectable"},
      {kAccSelected, "selected"},
      {kAccUnavailable, "unavailable"},
  }};
  std::vector<std::string_view> out;
  for (const auto& [bit, label] : kNames) {
    if (states & bit) out.push_back(label);
  }
  return out;
}

std::string_view accDefaultAction(const panelElement& e, int lang) {
  // The action is tested before the role, so an element that does nothing gets no action name even
  // if it looks like a button.
  if (e.action.kind == actKind::none) return {};
  switch (e.role) {
    case accRole::menuButton:
      return tr({"Открыть", "Відкрити", "Open"}, lang);
    case accRole::pageTab:
      return tr({"Переключить", "Перемкнути", "Switch"}, lang);
    case accRole::listItem:
      // An incident card opens its post; a theme or group card chooses it.
      if (e.action.kind == actKind::link) return tr({"Перейти", "Перейти", "Jump"}, lang);
      return tr({"Выбрать", "Вибрати", "Select"}, lang);
    case accRole::link:
      return tr({"Перейти", "Перейти", "Jump"}, lang);
    default:
      return tr({"Нажать", "Натиснути", "Press"}, lang);
  }
}

}  // namespace kestro
