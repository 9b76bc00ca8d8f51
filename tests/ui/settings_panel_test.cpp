#include "settings_panel.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"
#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

TEST(SettingsPanel, MoveGrid) {
  const struct {
    int focus, key, n, want;
  } cases[] = {
      // No focus yet: forward keys start at the first cell, backward keys at the last.
      {-1, kKeyTab, 12, 0},    {-1, kKeyRight, 12, 0},
      {-1, kKeyDown, 8, 0},    {-1, kKeyLeft, 12, 11},
      {-1, kKeyUp, 8, 7},      {-1, kKeyEnter, 8, -1},
      {3, kKeyTab, 8, 4},      {7, kKeyTab, 8, 0},
      {11, kKeyTab, 12, 0},    {5, kKeyLeft, 8, 4},
      {4, kKeyLeft, 8, 4},     {4, kKeyRight, 8, 5},
      {5, kKeyRight, 8, 5},    {1, kKeyUp, 8, 1},
      {3, kKeyUp, 8, 1},       {2, kKeyUp, 12, 0},
      {5, kKeyDown, 8, 7},     {6, kKeyDown, 8, 6},
      {9, kKeyDown, 12, 11},   {10, kKeyDown, 12, 10},
      {10, kKeyRight, 11, 10},  // an odd last cell has nothing to its right
      {4, kKeyEscape, 8, 4},   {4, kKeySpace, 8, 4},
      {0, kKeyTab, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moveGrid(c.focus, c.key, c.n), c.want)
        << "focus " << c.focus << " key " << c.key << " n " << c.n;
  }
  EXPECT_EQ(settingsMove(-1, kKeyUp), 7);
  EXPECT_EQ(settingsMove(6, kKeyDown), 6);
}

TEST(SettingsPanel, HitSettingsField) {
  const struct {
    int x, y, want;
  } cases[] = {
      {28, 105, 0},  {214, 149, 0},  {215, 105, -1}, {224, 105, -1}, {225, 105, 1},
      {411, 149, 1}, {412, 105, -1}, {27, 105, -1},  {28, 104, -1},  {28, 150, -1},
      {28, 189, -1}, {28, 190, 2},   {225, 360, 7},  {411, 404, 7},  {411, 405, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(hitSettingsField(c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST(SettingsPanel, ValuesOfEveryField) {
  prefs p;
  p.City = "lviv";
  p.Theme = "ocean";
  p.RefreshMinutes = 30;
  p.AlertLeads = {5, 15, 60};
  p.Locations = {{"lviv", "1.1"}, {"kyiv", "2.2"}};
  const auto values = [&](int lang, std::string_view queue, startupShown startup) {
    p.Lang = lang;
    std::string joined;
    for (const std::string& each : settingValues(p, queue, startup)) joined += each + "|";
    return joined;
  };
  // The running version is the build's, whichever it is.
  const std::string version = "v" + std::string(build::version) + " · .kestroupdate|";
  EXPECT_TRUE(kestro::testing::saysInEachLanguage(
      [&](int lang) { return values(lang, "1.1", startupShown::registered); },
      {"Львов  ·  ★ 2|1.1|Каждые 30 мин|5 / 15 / 60 мин|Океан|Русский|Эта копия привязана|" +
           version,
       "Львів  ·  ★ 2|1.1|Кожні 30 хв|5 / 15 / 60 хв|Океан|Українська|Цю копію прив’язано|" +
           version,
       "Lviv  ·  ★ 2|1.1|Every 30 min|5 / 15 / 60 min|Ocean|English|This copy registered|" +
           version}));

  // No saved place, no group, reminders off, an unknown theme key, and a
  // registry that could not be read.
  p.Locations.clear();
  p.AlertLeads.clear();
  p.Theme = "plum";
  EXPECT_EQ(values(2, "", startupShown::unverified),
            "Lviv|Not selected|Every 30 min|Off|Dark|English|Could not verify|" + version);
  EXPECT_EQ(settingValues(p, "", startupShown::notRegistered)[6], "Not registered");
  p.Lang = 1;
  EXPECT_EQ(settingValues(p, "", startupShown::notRegistered)[1], "Не вибрано");
}

TEST(SettingsPanel, FooterTellsHowFreshTheScheduleIs) {
  const instant saved =
      kyivZone().fromLocal(localTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 9} +
                                     std::chrono::hours{7} + std::chrono::minutes{5}});
  using std::chrono::minutes;
  EXPECT_TRUE(kestro::testing::saysInEachLanguage(
      [&](int lang) { return settingsFooter(saved, false, saved + minutes(70), lang); },
      {"Проверено: 09.03 · 07:05 · Киев", "Перевірено: 09.03 · 07:05 · Київ",
       "Checked: 09.03 · 07:05 · Kyiv"}));
  EXPECT_EQ(settingsFooter(saved, false, saved + minutes(71), 2),
            "Cached schedule · 09.03 · 07:05");
  EXPECT_EQ(settingsFooter(saved, true, saved, 0), "Сохранённый график · 09.03 · 07:05");
  EXPECT_TRUE(kestro::testing::saysInEachLanguage(
      [&](int lang) { return settingsFooter(kNoTime, false, saved, lang); },
      {"Ritmo UA · график ещё не загружен", "Ritmo UA · графік ще не завантажено",
       "Ritmo UA · schedule not loaded"}));
}

}  // namespace
}  // namespace kestro
