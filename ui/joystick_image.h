#pragma once

// The controller picture of the how-to-play screen with glowing halos on the buttons that the
// shown page speaks of; the halos cross-fade as the page selector slides.

#include <vector>

#include "ui/widget.h"

class Arrows;

// A halo's rectangle in the halo sheet (texels) and its position from the bottom-left corner of
// the picture; drawn at its texel size in canvas units.
struct Halo {
    float sourceX = 0.0f;
    float sourceY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

class Joystick_Image final : public Widget {
public:
    Joystick_Image(uint32_t id, Texture* picture, Texture* haloTexture, const Arrows* selector)
        : Widget(id, kWidgetOther), picture(picture), haloTexture(haloTexture), selector(selector) {
    }
    void Draw(const WidgetLayout& layout, bool primary) override;

    Texture* picture;
    Texture* haloTexture;
    const Arrows* selector;
    Color haloColor;
    std::vector<std::vector<Halo>> halos; // one list per page
};
