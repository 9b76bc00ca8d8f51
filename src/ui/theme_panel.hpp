#pragma once
// The theme picker over the settings panel: twelve cards in two columns,
// each with a small preview of its theme.

#include "display.hpp"
#include "text.hpp"

namespace kestro {

// The theme picker's card i: two columns of six.
field themeField(int i);
// Where a card's preview lies, and the compact themed card inside it.
field themePreviewFrame(field card);
field themePreviewCard(field frame);

class panelBuilder;
// The picker: back and close, its title, the cards and the line under them.
void describeThemes(panelBuilder& t);

// The theme picker's fixed texts and where its lines are.
inline constexpr textSpot kThemePickerSubtitleSpot{69, 44, 300, 12};
inline constexpr textSpot kThemePickerFooterSpot{18, 438, 404, 12};
inline constexpr triple kThemePickerTitle{"Темы", "Теми", "Themes"};
inline constexpr triple kThemePickerSubtitle{"Цвета фона, карточек и акцентов",
                                             "Кольори тла, карток і акцентів",
                                             "Background, card and accent colors"};
inline constexpr triple kThemeSelected{"Выбрана", "Вибрана", "Selected"};
inline constexpr triple kThemePickerFooter{"Выбор сразу применяется и сохраняется",
                                           "Вибір одразу застосовується й зберігається",
                                           "Your choice applies immediately and is saved"};

}  // namespace kestro
