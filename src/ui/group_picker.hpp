#pragma once
// The group picker's fields, its keyboard movement and its link: the twelve
// groups as two columns of buttons, and below them the link to the page
// that tells which group an address belongs to.

#include <string>
#include <string_view>

#include "hover.hpp"
#include "text.hpp"

namespace kestro {

inline constexpr int kGroupCount = 12;
// The link is the field after the last group, in focus order too.
inline constexpr int kGroupLink = 12;
inline constexpr int kGroupFieldCount = 13;
inline constexpr field groupLinkField{18, 419, 404, 37};

// The group's position in groupList, or −1 (also for no group).
int groupIndex(std::string_view group);
// Field i: a group button for 0..11, the link for 12, empty otherwise.
field groupField(int i);
// The field under design point (x, y), or −1.
int hitGroupField(int x, int y);
// The focus after `key`: the groups as a two-column grid with the link
// below the last row; Tab runs through all thirteen fields in turn.
int moveGroup(int focus, int key);

// The Chernihiv region's operator publishes the groups itself; elsewhere the
// settlement's own page on the schedule service tells them.
std::string groupLinkPage(std::string_view cityKey);
const triple& groupLinkLabel(std::string_view cityKey);

class panelBuilder;
// The picker: back and close, its title, the card of the place, the groups
// and the link.
void describeGroups(panelBuilder& t);

// The title (a little wider than the other panels' titles), the subtitle,
// and the card of the place above the groups with the badge of the current
// group.
inline constexpr textSpot kGroupPickerTitleSpot{68, 15, 300, 24};
inline constexpr textSpot kGroupPickerSubtitleSpot{69, 45, 300, 12};
inline constexpr textSpot kGroupPickerPlaceSpot{41, 78, 248, 17};
inline constexpr textSpot kGroupPickerHintSpot{41, 103, 340, 12};
inline constexpr field kGroupCurrentBadge{311, 80, 101, 22};

inline constexpr triple kGroupPickerTitle{"Подчерга ГПВ", "Підчерга ГПВ", "Outage group"};
inline constexpr triple kGroupPickerSubtitle{
    "График почасовых отключений", "Графік погодинних відключень", "Hourly outage schedule"};
inline constexpr triple kGroupPickerHint{"Выбери номер по своему адресу",
                                         "Вибери номер за своєю адресою",
                                         "Choose the number listed for your address"};
// Followed by the current group.
inline constexpr triple kGroupCurrent{"Сейчас ", "Зараз ", "Current "};
inline constexpr triple kGroupSelected{"✓ Выбрана", "✓ Вибрано", "✓ Selected"};
inline constexpr triple kGroupSelect{"Выбрать", "Вибрати", "Select"};

}  // namespace kestro
