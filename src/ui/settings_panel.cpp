#include "settings_panel.hpp"

#include "build_config.hpp"
#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "notices.hpp"
#include "themes.hpp"

namespace kestro {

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
      return focus - focus % 2;
    case kKeyRight:
      // The last cell of an odd count has no right neighbour.
      return (focus | 1) < n ? (focus | 1) : focus;
    case kKeyUp:
      return focus >= 2 ? focus - 2 : focus;
    case kKeyDown:
      return focus + 2 < n ? focus + 2 : focus;
    default:
      return focus;
  }
}

int settingsMove(int focus, int key) {
  return moveGrid(focus, key, kSettingsFieldCount);
}

field settingsField(int i) {
  return {28 + 197 * (i % 2), 105 + 85 * (i / 2), 187, 45};
}

const std::array<triple, 4> kSettingsCards = {{
    {"МЕСТО И ГРАФИК", "МІСЦЕ Й ГРАФІК", "LOCATION & SCHEDULE"},
    {"ДАННЫЕ И НАПОМИНАНИЯ", "ДАНІ Й НАГАДУВАННЯ", "DATA & REMINDERS"},
    {"ВНЕШНИЙ ВИД", "ВИГЛЯД", "APPEARANCE"},
    {"ПРИЛОЖЕНИЕ", "ЗАСТОСУНОК", "APPLICATION"},
}};

const std::array<triple, kSettingsFieldCount> kSettingsLabels = {{
    {"Город и пресеты", "Місто й обрані місця", "City & saved places"},
    {"Подчерга", "Підчерга", "Group"},
    {"Частота проверки", "Частота перевірки", "Refresh frequency"},
    {"Напоминания", "Нагадування", "Reminders"},
    {"Тема", "Тема", "Theme"},
    {"Язык", "Мова", "Language"},
    {"Автозапуск", "Автозапуск", "Startup"},
    {"Обновление и откат", "Оновлення й відкат", "Update and rollback"},
}};

std::string_view settingsSubtitle(int lang) {
  return lang == 2 ? "KESTRO TRAY · WINDOWS" : "КЕСТРО TRAY · WINDOWS";
}

std::array<std::string, kSettingsFieldCount> settingValues(const prefs& p, std::string_view queue,
                                                           startupShown startup) {
  const int lang = p.Lang;
  std::string place(name(city(p.City), lang));
  if (!p.Locations.empty()) place += "  ·  ★ " + std::to_string(p.Locations.size());
  static constexpr triple kStartup[] = {
      {"Не удалось проверить", "Не вдалося перевірити", "Could not verify"},
      {"Эта копия привязана", "Цю копію прив’язано", "This copy registered"},
      {"Не привязан", "Не прив’язаний", "Not registered"},
  };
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
  };
}

std::string settingsFooter(instant saved, bool fetchFailed, instant now, int lang) {
  if (isZero(saved)) {
    return std::string(tr({"Ritmo UA · график ещё не загружен",
                           "Ritmo UA · графік ще не завантажено", "Ritmo UA · schedule not loaded"},
                          lang));
  }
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
