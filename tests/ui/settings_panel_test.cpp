/*
 * Checks the settings panel and the theme picker, from key presses and clicks to the texts they
 * show. For clicks, rings and scrolling, describePanel turns preferences and view state into a
 * list of panelElement, and actingAt, focusOrder and elementWithId read that list. The panels
 * helper fixes the clock, language and group, so a test sets only what it is about. Key moves,
 * scroll steps, field values and the footer are checked by calling their functions directly.
 */
#include "settings_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "build_config.hpp"
#include "kyiv_zone.hpp"
#include "panel_description.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

TEST(SettingsPanel, MoveGrid) {
  // The grid has two columns, so up and down move by 2, and left and right stay within a row: 5 +
  // 2 = 7 fits in 8 cells, while 6 + 2 = 8 does not and the focus stays at 6. Tab goes on past the
  // end of a row and wraps from the last cell to 0. With no cells there is nothing to focus and
  // the result is -1.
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
  // settingsMove works over twelve fields: backward from no focus lands on 11, and 6 can step down
  // to 8, which a grid of eight would refuse.
  EXPECT_EQ(settingsMove(-1, kKeyUp), 11);
  EXPECT_EQ(settingsMove(6, kKeyDown), 8);
  EXPECT_EQ(settingsMove(10, kKeyDown), 10);
}

// The settings panel and the theme picker as a click finds them: through
// the element list.
struct panels {
  prefs settings;
  scheduleState schedule;
  incidentState incidents;
  // Focus, hover and scroll default to the panel at rest, so a test names only the state it needs.
  std::vector<panelElement> of(panelKind kind, int focus = kNoId, int hover = kNoId,
                               int scroll = 0) const {
    return describePanel({.panel = {kind, 0},
                          .lang = 2,
                          .now = testing::utc(2024, 12, 15, 8),
                          .settings = settings,
                          .group = "3.1",
                          .schedule = schedule,
                          .incidents = incidents,
                          .focus = focus,
                          .hover = hover,
                          .scroll = scroll});
  }
};

TEST(SettingsPanel, ClicksFindTheFieldsThroughTheList) {
  const panels p;
  // The points sit on both sides of the edges. Settings field 0 starts at x 28 and is 187 wide, so
  // 214 still hits and 215 does not; field 1 begins at 225. Fields are 45 high with rows 85 apart,
  // which puts field 7, in the fourth row, at y 105 + 3 × 85 = 360. Theme cards are 196 by 48 with
  // rows 55 apart, so card 11 starts at 90 + 5 × 55 = 365.
  const struct {
    panelKind kind;
    int x, y, want;
  } cases[] = {
      {panelKind::settings, 28, 105, 0},      {panelKind::settings, 214, 149, 0},
      {panelKind::settings, 215, 105, kNoId}, {panelKind::settings, 224, 105, kNoId},
      {panelKind::settings, 225, 105, 1},     {panelKind::settings, 411, 149, 1},
      {panelKind::settings, 412, 105, kNoId}, {panelKind::settings, 27, 105, kNoId},
      {panelKind::settings, 28, 104, kNoId},  {panelKind::settings, 28, 150, kNoId},
      {panelKind::settings, 28, 189, kNoId},  {panelKind::settings, 28, 190, 2},
      {panelKind::settings, 225, 360, 7},     {panelKind::settings, 411, 404, 7},
      {panelKind::settings, 411, 405, kNoId}, {panelKind::settings, 30, 84, kNoId},
      {panelKind::settings, 20, 20, kBackId}, {panelKind::settings, 400, 30, kCloseId},
      {panelKind::themes, 18, 90, 0},         {panelKind::themes, 213, 137, 0},
      {panelKind::themes, 214, 90, kNoId},    {panelKind::themes, 225, 90, kNoId},
      {panelKind::themes, 226, 90, 1},        {panelKind::themes, 421, 137, 1},
      {panelKind::themes, 422, 137, kNoId},   {panelKind::themes, 17, 90, kNoId},
      {panelKind::themes, 18, 89, kNoId},     {panelKind::themes, 18, 138, kNoId},
      {panelKind::themes, 18, 145, 2},        {panelKind::themes, 226, 365, 11},
      {panelKind::themes, 421, 412, 11},      {panelKind::themes, 421, 413, kNoId},
      {panelKind::themes, 20, 20, kBackId},   {panelKind::themes, -1, -1, kNoId},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(actingAt(p.of(c.kind), c.x, c.y), c.want)
        << static_cast<int>(c.kind) << ": " << c.x << ", " << c.y;
  }
  // Tab runs through the fields as they read, then wraps; neither list puts
  // the back and close buttons in it.
  EXPECT_EQ(focusOrder(p.of(panelKind::settings)),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(focusOrder(p.of(panelKind::themes)).size(), std::size_t{kThemeCount});
}

// The chosen theme keeps its ring; focus rings thicker; hover shows alone.
TEST(SettingsPanel, ThemeCardRings) {
  panels p;
  // This makes card 2 the chosen one, and card 0 stands for the others. The chosen card is ringed
  // in good whether focused or not; another card changes from line to accent when it gets the
  // focus.
  p.settings.Theme = "system";
  const struct {
    int card, focus, hover;
    bool outlined;
    int thickness;
    ink ring;
  } cases[] = {
      {2, kNoId, kNoId, true, 1, ink::good}, {2, 2, kNoId, true, 2, ink::good},
      {0, 0, kNoId, true, 2, ink::accent},   {0, kNoId, kNoId, true, 1, ink::line},
      {2, kNoId, 2, false, 0, ink::none},    {0, 0, 0, false, 0, ink::none},
  };
  for (const auto& c : cases) {
    const std::vector<panelElement> list = p.of(panelKind::themes, c.focus, c.hover);
    // The list also holds the back and close buttons, so a card is looked up by its id and not by
    // its position.
    const panelElement& card = list[static_cast<std::size_t>(elementWithId(list, c.card))];
    const auto ring = std::ranges::find(card.marks, markKind::outline, &mark::kind);
    // A mismatch has to stop the test here, since ring is dereferenced below and must not be the
    // end iterator then.
    ASSERT_EQ(ring != card.marks.end(), c.outlined) << c.card << " " << c.focus << " " << c.hover;
    if (c.outlined) {
      EXPECT_EQ(ring->thickness, c.thickness) << c.card;
      EXPECT_EQ(ring->color, c.ring) << c.card;
    }
    const auto preview = std::ranges::find(card.marks, markKind::custom, &mark::kind);
    ASSERT_NE(preview, card.marks.end());
    EXPECT_EQ(preview->custom, customDrawing::themePreview);
    EXPECT_EQ(preview->index, c.card);
    // Only the chosen "system" card previews the colours in force.
    EXPECT_EQ(preview->lifted, c.card == 2);
  }
}

TEST(SettingsPanel, ScrollsByWholeCardsToShowTheFocus) {
  // One step of scroll is a card of two fields, and four cards show at a time, so twelve fields
  // allow steps 0 to 2. Field 11 is in the sixth card and needs scroll 2; field 3 seen from scroll
  // 2 needs only 1, the smallest move that shows it. Without a focus, or with 12, which is no
  // field, the scroll is merely kept in range.
  const struct {
    int focus, scroll, want;
  } follow[] = {
      {-1, 0, 0}, {7, 0, 0}, {8, 0, 1}, {11, 0, 2}, {11, 1, 2},  {0, 2, 0},
      {3, 2, 1},  {5, 2, 2}, {9, 1, 1}, {-1, 5, 2}, {-1, -3, 0}, {12, 1, 1},
  };
  for (const auto& c : follow) {
    EXPECT_EQ(settingsScrollFor(c.focus, c.scroll), c.want) << c.focus << " at " << c.scroll;
  }
  EXPECT_EQ(settingsScrolled(0, 1), 1);
  EXPECT_EQ(settingsScrolled(2, 1), 2);
  // The sum is held between 0 and 2, so 1 - 3 gives 0.
  EXPECT_EQ(settingsScrolled(1, -3), 0);

  // Scrolled to the end: the first two cards keep their place in the list,
  // reached by Tab, but neither show, take a click nor reach the screen reader.
  panels p;
  // The prefs carry their own language beside the one that of() passes, and settingValues reads
  // the one in the prefs. Both are English here.
  p.settings.Lang = 2;
  const std::vector<panelElement> list = p.of(panelKind::settings, kNoId, kNoId, 2);
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    const panelElement& e = list[static_cast<std::size_t>(elementWithId(list, i))];
    EXPECT_EQ(e.marks.empty(), i < 4) << i;
    EXPECT_EQ(e.rect, settingsField(i, 2)) << i;
    EXPECT_EQ(e.rect.w == 0, i < 4) << i;
    EXPECT_EQ(e.role == accRole::none, i < 4) << i;
  }
  // Two cards further on, field 4 lies where field 0 was at scroll 0, and field 11 where field 7
  // was.
  EXPECT_EQ(actingAt(list, 28, 105), 4);
  EXPECT_EQ(actingAt(list, 225, 360), 11);
  EXPECT_EQ(list[static_cast<std::size_t>(elementWithId(list, 8))].name, "Schedule changes: On");
  EXPECT_EQ(list[static_cast<std::size_t>(elementWithId(list, 10))].role, accRole::pushButton);
  EXPECT_EQ(list[static_cast<std::size_t>(elementWithId(list, 9))].role, accRole::menuButton);
  EXPECT_EQ(focusOrder(list).size(), std::size_t{kSettingsFieldCount});

  // The bar showing where the view lies: only while the panel is in use, so
  // the panel at rest looks as it did with eight fields.
  const auto thumb = [](const std::vector<panelElement>& l) {
    for (const panelElement& e : l) {
      for (const mark& m : e.marks) {
        if (m.kind == markKind::box && m.color == ink::faint) return m.at;
      }
    }
    return field{};
  };
  EXPECT_EQ(thumb(p.of(panelKind::settings)), field{});
  // Focus on the back button does not bring the bar up. Focus or hover on a field does, and so
  // does a view that is already scrolled, as in list.
  EXPECT_EQ(thumb(p.of(panelKind::settings, kBackId)), field{});
  EXPECT_EQ(thumb(p.of(panelKind::settings, 3)), settingsScrollThumb(0));
  EXPECT_EQ(thumb(p.of(panelKind::settings, kNoId, 5)), settingsScrollThumb(0));
  EXPECT_EQ(thumb(list), settingsScrollThumb(2));
  EXPECT_LT(settingsScrollThumb(0).y, settingsScrollThumb(1).y);
  // At the last step the bar ends level with the fourth card, the lowest in view.
  EXPECT_EQ(settingsScrollThumb(2).y + settingsScrollThumb(2).h,
            settingsCard(3).y + settingsCard(3).h);
}

TEST(SettingsPanel, ValuesOfEveryField) {
  prefs p;
  p.City = "lviv";
  p.Theme = "ocean";
  p.RefreshMinutes = 30;
  p.AlertLeads = {5, 15, 60};
  p.Locations = {{"lviv", "1.1"}, {"kyiv", "2.2"}};
  p.ReturnAlertMinutes = 90;
  // Puts a bar after each value, so one comparison checks their number, order and wording. The
  // language goes into p because settingValues has no parameter for it.
  const auto values = [&](int lang, std::string_view queue, startupShown startup) {
    p.Lang = lang;
    std::string joined;
    for (const std::string& each : settingValues(p, queue, startup)) joined += each + "|";
    return joined;
  };
  // The running version is the build's, whichever it is.
  const std::string version = "v" + std::string(build::version) + " · .kestroupdate|";
  // The expected texts follow the language numbers: 0 Russian, 1 Ukrainian, 2 English. The 90
  // minutes appear twice, beside the reminders and as 1 h 30 min in a field of their own, and the
  // 2 after the star is the number of saved places.
  EXPECT_TRUE(kestro::testing::saysInEachLanguage(
      [&](int lang) { return values(lang, "1.1", startupShown::registered); },
      {"Львов  ·  ★ 2|1.1|Каждые 30 мин|5/15/60 · до света 90 мин|Океан|Русский|Эта копия "
       "привязана|" +
           version + "Включено|За 1 ч 30 мин|Включено|Сохранить CSV…|",
       "Львів  ·  ★ 2|1.1|Кожні 30 хв|5/15/60 · до світла 90 хв|Океан|Українська|Цю копію "
       "прив’язано|" +
           version + "Увімкнено|За 1 год 30 хв|Увімкнено|Зберегти CSV…|",
       "Lviv  ·  ★ 2|1.1|Every 30 min|5/15/60 · power back 90 min|Ocean|English|This copy "
       "registered|" +
           version + "On|1 h 30 min before|On|Save as CSV…|"}));

  // No saved place, no group, reminders and the other notices off, an
  // unknown theme key, a registry that could not be read, and no recording.
  p.Locations.clear();
  // The helper holds p by reference, so it sees these changes in its next call.
  p.AlertLeads.clear();
  p.Theme = "plum";
  p.ReturnAlertMinutes = 0;
  p.ChangeNotices = p.PowerLog = false;
  EXPECT_EQ(values(2, "", startupShown::unverified),
            "Lviv|Not selected|Every 30 min|Off|Dark|English|Could not verify|" + version +
                "Off|Off|Off|Save as CSV…|");
  // The call above left the language at 2, so the answer is still English. Entry 6 is the startup
  // state.
  EXPECT_EQ(settingValues(p, "", startupShown::notRegistered)[6], "Not registered");
  p.Lang = 1;
  EXPECT_EQ(settingValues(p, "", startupShown::notRegistered)[1], "Не вибрано");
}

TEST(SettingsPanel, FooterTellsHowFreshTheScheduleIs) {
  // Built from Kyiv clock time, the zone the footer prints, which is why the texts below can
  // expect 07:05 as it stands.
  const instant saved =
      kyivZone().fromLocal(localTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 9} +
                                     std::chrono::hours{7} + std::chrono::minutes{5}});
  using std::chrono::minutes;
  // A schedule counts as checked up to and including 70 minutes after it was saved; at 71 it is
  // called cached. The flag alone has the same effect at age zero, and with kNoTime the footer
  // says that nothing is loaded yet.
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
