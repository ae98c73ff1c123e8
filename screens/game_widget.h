#pragma once

#include "ui/ui.h"

constexpr uint32_t kGameWidgetId = 73;

// The emulated picture: runs the console at 60 frames per second of settled in-game time and
// draws the texture "game" that each frame updates.
class GameWidget final : public Widget {
public:
    GameWidget() : Widget(kGameWidgetId, kWidgetOther) {}

    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;
};
