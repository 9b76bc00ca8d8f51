/*
 * Holds the colour themes in one constant table and looks them up by key. themeIndex does the
 * search, themeFor adds the fallback to the dark row, and themePalette and themeSettingLabel build
 * on that. Only themePalette resolves "system" to another row; the other functions work with the
 * system row itself.
 */
#include "themes.hpp"

namespace kestro {

namespace {

// Colour roles in palette order: background, card, line, text, subtext,
// faint, outage, accent, good, selectedFill, possible.
constexpr std::array<themeEntry, kThemeCount> kThemes{{
    {"dark",
     {"Тёмная", "Темна", "Dark"},
     {0x111522, 0x1b2235, 0x2d374d, 0xf5f6fc, 0xa6afc7, 0x8590a8, 0xffbe78, 0xb7bdff, 0x8be5c3,
      0x2b344b, 0xf8dd79}},
    {"light",
     {"Светлая", "Світла", "Light"},
     {0xf3f5fd, 0xffffff, 0xd6ddf2, 0x17213a, 0x4f5d7c, 0x526283, 0xb3500f, 0x3442b7, 0x087562,
      0xe0e5fa, 0x816200}},
    {"system",
     {"Как в Windows", "Як у Windows", "Follow Windows"},
     {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
      0x000000, 0x000000}},
    {"oled",
     {"OLED · чёрная", "OLED · чорна", "OLED · black"},
     {0x000000, 0x111416, 0x323c40, 0xf0f8fc, 0xaabec8, 0x8c9da4, 0xffb48c, 0x80f4ef, 0x94edb0,
      0x1a2427, 0xfbe185}},
    {"amber",
     {"Графит · янтарь", "Графіт · бурштин", "Graphite amber"},
     {0x161310, 0x2a231b, 0x594a37, 0xfff3de, 0xd8c4a3, 0xb9a786, 0xffad83, 0xffd08a, 0xbce6a3,
      0x382e21, 0xffe08c}},
    {"ocean",
     {"Океан", "Океан", "Ocean"},
     {0x061724, 0x103048, 0x2b5572, 0xecf9ff, 0xb1d0e0, 0x98b7c9, 0xffb981, 0x7cd9ff, 0x79f2db,
      0x153d58, 0xffdb8b}},
    {"neon",
     {"Неон · фиолетовый", "Неон · фіолетовий", "Violet neon"},
     {0x1b0b2a, 0x33184b, 0x684394, 0xfcf1ff, 0xddbef0, 0xc8a6e4, 0xffb28c, 0xf1a7ff, 0x8cf9d7,
      0x462460, 0xffe081}},
    {"forest",
     {"Хвоя", "Хвоя", "Forest"},
     {0x0c1811, 0x1b3427, 0x3c5b46, 0xf1faf1, 0xbcd3bd, 0xa0baa4, 0xffb47a, 0xb1e7a1, 0x89ebd0,
      0x2a4332, 0xffe595}},
    {"wine",
     {"Вишня", "Вишня", "Cherry"},
     {0x250d1a, 0x431c33, 0x77435e, 0xfff2f8, 0xe8c1d6, 0xccabc0, 0xffb88e, 0xffaaca, 0xa8f0c5,
      0x51273f, 0xffe089}},
    {"sand",
     {"Песок", "Пісок", "Sand"},
     {0xf2e3d1, 0xfff5e8, 0xdac2a7, 0x392b20, 0x5f4b39, 0x6e543c, 0x994022, 0x77401c, 0x245b45,
      0xedd8bc, 0x755212}},
    {"ice",
     {"Лёд", "Лід", "Ice"},
     {0xdfeffa, 0xf5fbff, 0xb5d0e5, 0x152c46, 0x3e526b, 0x465d76, 0x913a13, 0x174a92, 0x185f56,
      0xcde4f6, 0x6a4c13}},
    {"mint",
     {"Мята", "М’ята", "Mint"},
     {0xddf4ea, 0xf3fff7, 0xb1dac7, 0x142f2a, 0x3b5850, 0x425e55, 0x9c3518, 0x146052, 0x165e36,
      0xcdebdd, 0x6a4d11}},
}};

// Row numbers in kThemes, to be changed together with the table if the dark or light row moves.
constexpr int kDark = 0;
constexpr int kLight = 1;

}  // namespace

const std::array<themeEntry, kThemeCount>& themes() {
  return kThemes;
}

// Keys are compared byte for byte, so "Dark" is not found. "sand", in the tenth row, gives 9.
int themeIndex(std::string_view key) {
  for (int i = 0; i < kThemeCount; ++i) {
    if (kThemes[static_cast<std::size_t>(i)].key == key) return i;
  }
  return -1;
}

// The reference points into the constant table and stays valid for the whole run. The −1 of an
// unknown key is replaced before the cast, which would turn it into a huge index.
const themeEntry& themeFor(std::string_view key) {
  const int index = themeIndex(key);
  return kThemes[static_cast<std::size_t>(index < 0 ? kDark : index)];
}

// "system" is caught before the lookup because its own row is all zeros and would draw everything
// in black. An unknown key ends at the dark colours whatever `light` says.
const palette& themePalette(std::string_view key, bool light) {
  if (key == "system") return kThemes[light ? kLight : kDark].colors;
  return themeFor(key).colors;
}

// Unlike the colours, the name is not resolved: "system" keeps its own label in either app mode.
std::string_view themeSettingLabel(std::string_view key, int lang) {
  return tr(themeFor(key).label, lang);
}

}  // namespace kestro
