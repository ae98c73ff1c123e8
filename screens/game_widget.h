#pragma once

#include "ui/ui.h"

constexpr uint32_t kGameWidgetId = 73;

// The emulated picture: the texture that each emulated frame updates, drawn over the picture
// band. The in-game screen runs the game; the pause screen shows the same picture behind its box.
class GameWidget final : public Widget {
public:
    GameWidget() : Widget(kGameWidgetId, kWidgetOther) {}

    void Draw(const WidgetLayout& layout, bool primary) override;
};

// The picture's layout for a context screen: the picture band, hidden beside the screens that
// start a game and the settings, greyed behind the pause box.
void LayoutGamePicture(WidgetLayout& layout);
