/*
 * Supplies the settings panel's geometry, keyboard movement, scrolling and texts. Fields are
 * numbered in reading order, two to a card, so field i belongs to card i / 2 and column i % 2.
 * Scrolling counts whole cards: slotOf turns a card and a scroll into a place in the view, and the
 * rectangle functions return an empty result for what is out of view. The label and value arrays
 * share the field numbering.
 */
#include "settings_panel.hpp"

#include <algorithm>

#include "build_config.hpp"
#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "notices.hpp"
#include "schedule.hpp"
#include "themes.hpp"

namespace kestro {

// Moves through a grid of two columns filled row by row. A negative focus means nothing is focused
// yet: forward keys enter at the first cell, Left and Up at the last, and other keys leave it as
// it is. An empty grid gives −1.
int moveGrid(int focus, int key, int n) {
  if (n < 1) return -1;
  if (focus < 0) {
    if (key == kKeyTab || key == kKeyRight || key == kKeyDown) return 0;
    if (key == kKeyLeft || key == kKeyUp) return n - 1;
    return focus;
  }
  switch (key) {
    case kKeyTab:
      return (focus + 1) % n;
    case kKeyLeft:
      // Even cells form the left column: from 7 this gives 6, and 6 stays. Right sets the low bit
      // instead, so 6 gives 7.
      return focus - focus % 2;
    case kKeyRight:
      // The last cell of an odd count has no right neighbour.
      return (focus | 1) < n ? (focus | 1) : focus;
    case kKeyUp:
      return focus >= 2 ? focus - 2 : focus;
    case kKeyDown:
      // Up and Down stop at the edges rather than wrap as Tab does: with 12 cells, Down from 10
      // stays at 10.
      return focus + 2 < n ? focus + 2 : focus;
    default:
      return focus;
  }
}

int settingsMove(int focus, int key) {
  return moveGrid(focus, key, kSettingsFieldCount);
}

namespace {

// The slot card j takes in the view, or −1 when it is out of view.
int slotOf(int j, int scroll) {
  const int slot = j - scroll;
  return j >= 0 && j < kSettingsCardCount && slot >= 0 && slot < kSettingsCardsShown ? slot : -1;
}

}  // namespace

field settingsField(int i, int scroll) {
  const int slot = slotOf(i / 2, scroll);
  // The test on i is needed besides the slot: −1 / 2 is 0 in C++, so field −1 would otherwise pass
  // as part of the first card.
  if (i < 0 || slot < 0) return {};
  // Field 5 at scroll 0 is in slot 2, right column: x = 28 + 197 = 225, y = 105 + 170 = 275.
  return {28 + 197 * (i % 2), 105 + 85 * slot, 187, 45};
}

field settingsCard(int j, int scroll) {
  const int slot = slotOf(j, scroll);
  if (slot < 0) return {};
  // Cards are 76 high at a pitch of 85, which leaves gaps of 9. The fields and headings use the
  // same pitch, so a change here must be made there too.
  return {18, 80 + 85 * slot, 404, 76};
}

textSpot settingsCardHeading(int j, int scroll) {
  const int slot = slotOf(j, scroll);
  if (slot < 0) return {};
  return {29, 84 + 85 * slot, 350, 11};
}

// Scrolls no further than needed to show the focused field's card. A focus outside the fields only
// gets the scroll clamped.
int settingsScrollFor(int focus, int scroll) {
  scroll = std::clamp(scroll, 0, kSettingsMaxScroll);
  if (focus < 0 || focus >= kSettingsFieldCount) return scroll;
  const int card = focus / 2;
  if (card < scroll) return card;
  // The card becomes the last one in view: with four shown, field 10 is in card 5, so the scroll
  // becomes 5 − 4 + 1 = 2.
  if (card >= scroll + kSettingsCardsShown) return card - kSettingsCardsShown + 1;
  return scroll;
}

// `cards` is a signed step; passing 0 just brings a stored scroll into range.
int settingsScrolled(int scroll, int cards) {
  return std::clamp(scroll + cards, 0, kSettingsMaxScroll);
}

field settingsScrollThumb(int scroll) {
  // The track runs the height of the four cards in view.
  constexpr int top = 80, height = 85 * kSettingsCardsShown - 9;
  // With four of six cards in view the track is 331 high and the thumb 331 · 4 / 6 = 220. The
  // remaining 111 is its travel, so at full scroll it starts at 191 and ends level with the track.
  const int thumb = height * kSettingsCardsShown / kSettingsCardCount;
  const int y = top + (height - thumb) * settingsScrolled(scroll, 0) / kSettingsMaxScroll;
  return {427, y, 4, thumb};
}

const std::array<triple, kSettingsCardCount> kSettingsCards = {{
    {"МЕСТО И ГРАФИК", "МІСЦЕ Й ГРАФІК", "LOCATION & SCHEDULE"},
    {"ДАННЫЕ И НАПОМИНАНИЯ", "ДАНІ Й НАГАДУВАННЯ", "DATA & REMINDERS"},
    {"ВНЕШНИЙ ВИД", "ВИГЛЯД", "APPEARANCE"},
    {"ПРИЛОЖЕНИЕ", "ЗАСТОСУНОК", "APPLICATION"},
    {"УВЕДОМЛЕНИЯ", "СПОВІЩЕННЯ", "NOTIFICATIONS"},
    {"ЖУРНАЛ СВЕТА", "ЖУРНАЛ СВІТЛА", "POWER LOG"},
}};

// Entries 2j and 2j + 1 appear under heading j of kSettingsCards. The values and the actions go by
// the same index, so reordering one of these lists alone would put a label on another field's
// value or action.
const std::array<triple, kSettingsFieldCount> kSettingsLabels = {{
    {"Город и пресеты", "Місто й обрані місця", "City & saved places"},
    {"Подчерга", "Підчерга", "Group"},
    {"Частота проверки", "Частота перевірки", "Refresh frequency"},
    {"Напоминания", "Нагадування", "Reminders"},
    {"Тема", "Тема", "Theme"},
    {"Язык", "Мова", "Language"},
    {"Автозапуск", "Автозапуск", "Startup"},
    {"Обновление и откат", "Оновлення й відкат", "Update and rollback"},
    {"Изменения графика", "Зміни графіка", "Schedule changes"},
    {"До включения света", "До увімкнення світла", "Before power returns"},
    {"Запись", "Запис", "Recording"},
    {"Экспорт", "Експорт", "Export"},
}};

std::string_view settingsSubtitle(int lang) {
  return lang == 2 ? "KESTRO TRAY · WINDOWS" : "КЕСТРО TRAY · WINDOWS";
}

std::array<std::string, kSettingsFieldCount> settingValues(const prefs& p, std::string_view queue,
                                                           startupShown startup) {
  const int lang = p.Lang;
  std::string place(name(city(p.City), lang));
  if (!p.Locations.empty()) place += "  ·  ★ " + std::to_string(p.Locations.size());
  // Indexed by the number of the startupShown value, so the order here must follow that enum.
  static constexpr triple kStartup[] = {
      {"Не удалось проверить", "Не вдалося перевірити", "Could not verify"},
      {"Эта копия привязана", "Цю копію прив’язано", "This copy registered"},
      {"Не привязан", "Не прив’язаний", "Not registered"},
  };
  static constexpr triple kOn{"Включено", "Увімкнено", "On"};
  static constexpr triple kOff{"Выключено", "Вимкнено", "Off"};
  const auto onOff = [lang](bool on) { return std::string(tr(on ? kOn : kOff, lang)); };
  // One value for each label, in the order of kSettingsLabels. A return alert of 0 minutes or less
  // reads as off.
  return {
      place,
      queue.empty() ? std::string(tr({"Не выбрана", "Не вибрано", "Not selected"}, lang))
                    : std::string(queue),
      frequencyLabel(p.RefreshMinutes, lang),
      reminderSettingLabel(p.AlertLeads, p.ReturnAlertMinutes, lang),
      std::string(themeSettingLabel(p.Theme, lang)),
      std::string(tr({"Русский", "Українська", "English"}, lang)),
      std::string(tr(kStartup[static_cast<int>(startup)], lang)),
      "v" + std::string(build::version) + " · .kestroupdate",
      onOff(p.ChangeNotices),
      p.ReturnAlertMinutes > 0
          ? std::string(tr({"За ", "За ", ""}, lang)) + minutesLabel(p.ReturnAlertMinutes, lang) +
                std::string(tr({"", "", " before"}, lang))
          : onOff(false),
      onOff(p.PowerLog),
      std::string(tr({"Сохранить CSV…", "Зберегти CSV…", "Save as CSV…"}, lang)),
  };
}

// Picks one of three lines: nothing loaded yet, a cached schedule with its time, or a checked one
// with its time and the Kyiv label.
std::string settingsFooter(instant saved, bool fetchFailed, instant now, int lang) {
  // Must come first: a zero time has no meaningful date to format below.
  if (isZero(saved)) {
    return std::string(tr({"Ritmo UA · график ещё не загружен",
                           "Ritmo UA · графік ще не завантажено", "Ritmo UA · schedule not loaded"},
                          lang));
  }
  // The date is taken in Kyiv time, like the clock text beside it, so the two agree around
  // midnight whatever zone the computer is in.
  const std::chrono::year_month_day date{kyivDate(saved)};
  const auto twoDigits = [](unsigned n) {
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
  };
  const std::string when = twoDigits(static_cast<unsigned>(date.day())) + "." +
                           twoDigits(static_cast<unsigned>(date.month())) + " · " +
                           kyivClockText(saved);
  if (!scheduleTrusted(saved, fetchFailed, now)) {
    return std::string(
               tr({"Сохранённый график · ", "Збережений графік · ", "Cached schedule · "}, lang)) +
           when;
  }
  return std::string(tr({"Проверено: ", "Перевірено: ", "Checked: "}, lang)) + when +
         std::string(tr({" · Киев", " · Київ", " · Kyiv"}, lang));
}

}  // namespace kestro
