#pragma once

// The backdrop behind every screen, one draw of the "background" program: clouds, expanding rings
// in the current game's colour and a two-coloured chevron whose apex follows the current game
// and moves aside on the inner screens.

#include "ui/tween.h"
#include "ui/widget.h"

class Background final : public Widget {
public:
    explicit Background(uint32_t id);

    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;

    // The texel rectangle of a texture that fills a rectangle of this aspect, centred.
    static Rect CloudsSource(const Texture& clouds, const Rect& rect);

    // Moved by the game select screen; at rest on the current game.
    PageSlide theme;
    Tween expansion;
};
