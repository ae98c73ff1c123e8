/*
 * Draws the controller picture and, over it, the halos of the page or pages that the selector
 * shows. A halo's opacity is the page's slide weight times the layout's opacity and the focus
 * pulse, so halos keep pulsing at rest.
 */
#include <algorithm>
#include <utility>

#include "ui/arrows.h"
#include "ui/draw.h"
#include "ui/joystick_image.h"

void Joystick_Image::Draw(const WidgetLayout& layout, bool) {
    const Rect& q = layout.rect;
    ImageLook look;
    look.opacity = std::clamp(layout.opacity, 0.0f, 1.0f);
    look.saturation = layout.saturation;
    if (Drawable(picture)) {
        DrawImage(picture, {0.0f, 0.0f, float(picture->Width()), float(picture->Height())}, q,
                  look);
    }
    if (selector == nullptr) return;

    // At rest the target page alone; while sliding both pages, weighted by the slide.
    const PageSlide& slide = selector->slide;
    std::pair<uint32_t, float> shown[2] = {{slide.target, 1.0f}, {0, 0.0f}};
    uint32_t count = 1;
    // The two weights add up to 1: at progress 0.3 the page being left has 0.7 and the target 0.3.
    if (slide.direction != kSlideRest && slide.current != slide.target) {
        const float p = slide.tween.Progress();
        shown[0] = {slide.current, 1.0f - p};
        shown[1] = {slide.target, p};
        count = 2;
    }
    // Set after the picture is drawn, so that only the halos take this tint.
    look.color = haloColor;
    for (uint32_t k = 0; k < count; ++k) {
        const auto [page, weight] = shown[k];
        if (page >= halos.size()) continue;
        look.opacity = std::clamp(weight * layout.opacity * FocusPulse(), 0.0f, 1.0f);
        for (const Halo& h : halos[page]) {
            DrawImage(haloTexture, {h.sourceX, h.sourceY, h.width, h.height},
                      {q.x + h.x, q.y + h.y, h.width, h.height}, look);
        }
    }
}
