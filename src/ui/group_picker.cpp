#include "group_picker.hpp"

#include <algorithm>

#include "build_config.hpp"
#include "locations.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"

namespace kestro {

namespace {

constexpr std::string_view kOperatorRegion = "chernihivska-oblast";

constexpr triple kOperatorLinkLabel{"Проверить подчергу по адресу ↗",
                                    "Перевірити підчергу за адресою ↗",
                                    "Check your group by address ↗"};
constexpr triple kSettlementLinkLabel{"Открыть график населённого пункта ↗",
                                      "Відкрити графік населеного пункту ↗",
                                      "Open local schedule ↗"};

bool operatorRegion(std::string_view cityKey) {
  return city(cityKey).region == kOperatorRegion;
}

}  // namespace

int groupIndex(std::string_view group) {
  const auto found = std::ranges::find(groupList, group);
  return found == groupList.end() ? -1 : static_cast<int>(found - groupList.begin());
}

field groupField(int i) {
  if (i == kGroupLink) return groupLinkField;
  if (i < 0 || i >= kGroupCount) return {};
  return {18 + 208 * (i % 2), 143 + 45 * (i / 2), 196, 38};
}

int hitGroupField(int x, int y) {
  for (int i = 0; i < kGroupFieldCount; ++i) {
    if (groupField(i).holds(x, y)) return i;
  }
  return -1;
}

int moveGroup(int focus, int key) {
  if (key == kKeyTab) return focus < 0 ? 0 : (focus + 1) % kGroupFieldCount;
  // The link sits below the last row and returns to that row's left group.
  constexpr int lastRowStart = kGroupCount - 2;
  if (focus == kGroupLink) return key == kKeyUp ? lastRowStart : focus;
  if (key == kKeyDown && focus >= lastRowStart && focus < kGroupCount) return kGroupLink;
  return moveGrid(focus, key, kGroupCount);
}

std::string groupLinkPage(std::string_view cityKey) {
  if (operatorRegion(cityKey))
    return "https://" + std::string(build::chernihivOperatorHost) + "/blackouts";
  return pageURL(cityKey);
}

const triple& groupLinkLabel(std::string_view cityKey) {
  return operatorRegion(cityKey) ? kOperatorLinkLabel : kSettlementLinkLabel;
}

}  // namespace kestro
