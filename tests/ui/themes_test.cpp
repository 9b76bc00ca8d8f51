/*
 * Checks the table of themes and the ways to look into it: by position, by key, and by key plus a
 * flag that decides for "system". The order of the table counts, as the palette test takes dark
 * from position 0 and light from 1.
 */
#include "themes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestro {
namespace {

TEST(Themes, KeysInPickerOrder) {
  const char* const keys[] = {"dark", "light",  "system", "oled", "amber", "ocean",
                              "neon", "forest", "wine",   "sand", "ice",   "mint"};
  for (int i = 0; i < kThemeCount; ++i) {
    EXPECT_EQ(themes()[static_cast<std::size_t>(i)].key, keys[i]);
    EXPECT_EQ(themeIndex(keys[i]), i);
    EXPECT_EQ(themeFor(keys[i]).key, keys[i]);
  }
  // The match is exact in case and length. A miss gives index -1, yet themeFor still returns an
  // entry, that of dark.
  for (const char* unknown : {"", "Dark", "dark ", "system\n", "sepia"}) {
    EXPECT_EQ(themeIndex(unknown), -1) << unknown;
    EXPECT_EQ(themeFor(unknown).key, "dark") << unknown;
    EXPECT_EQ(std::string(tr(themeFor(unknown).label, 1)), "Темна");
  }
}

TEST(Themes, Labels) {
  const struct {
    const char* key;
    int lang;
    const char* want;
  } cases[] = {
      {"dark", 0, "Тёмная"},
      {"system", 0, "Как в Windows"},
      {"system", 1, "Як у Windows"},
      {"system", 2, "Follow Windows"},
      {"amber", 1, "Графіт · бурштин"},
      {"neon", 2, "Violet neon"},
      {"wine", 2, "Cherry"},
      {"mint", 0, "Мята"},
      {"mint", 1, "М\u2019ята"},  // a typographic apostrophe, not '
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(tr(themeFor(c.key).label, c.lang)), c.want) << c.key << " " << c.lang;
  }
}

TEST(Themes, PaletteOfTheStoredKey) {
  const palette& dark = themes()[0].colors;
  const palette& light = themes()[1].colors;
  EXPECT_EQ(dark.card, 0x1b2235u);
  EXPECT_EQ(light.background, 0xf3f5fdu);
  EXPECT_EQ(themes()[11].colors.possible, 0x6a4d11u);

  // Addresses are compared, so the answer has to be the table's own entry and not an equal copy.
  // Light stays light with false and ocean stays ocean with true: the flag does not touch them.
  EXPECT_EQ(&themePalette("system", true), &light);
  EXPECT_EQ(&themePalette("system", false), &dark);
  EXPECT_EQ(&themePalette("ocean", true), &themes()[5].colors);
  EXPECT_EQ(&themePalette("light", false), &light);
  EXPECT_EQ(&themePalette("unknown", true), &dark);
  // Only "system" is drawn from another entry: its own colours are all zero.
  EXPECT_EQ(themes()[2].colors, palette{});
}

}  // namespace
}  // namespace kestro
