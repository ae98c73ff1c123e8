#pragma once

// Image widgets: one picture or one animated cell of a sprite strip, and a list of such pages
// sliding vertically.

#include <vector>

#include "ui/tween.h"
#include "ui/widget.h"

// One animation frame: byte 0 the cell in the strip, byte 1 the duration in 1/60 s, bytes 2 and
// 3 signed x and y offsets in texture pixels.
using ImageFrame = uint32_t;

constexpr ImageFrame MakeImageFrame(uint8_t cell, uint8_t ticks, int8_t dx, int8_t dy) {
    return uint32_t(cell) | uint32_t(ticks) << 8 | uint32_t(uint8_t(dx)) << 16 |
           uint32_t(uint8_t(dy)) << 24;
}
constexpr uint32_t FrameCell(ImageFrame f) {
    return f & 0xFF;
}
// At least one tick, so that a frame always takes time.
constexpr uint32_t FrameTicks(ImageFrame f) {
    return ((f >> 8) & 0xFF) != 0 ? (f >> 8) & 0xFF : 1;
}
constexpr int32_t FrameDx(ImageFrame f) {
    return int8_t(uint8_t(f >> 16));
}
constexpr int32_t FrameDy(ImageFrame f) {
    return int8_t(uint8_t(f >> 24));
}

struct ImageDesc {
    Texture* texture = nullptr;     // null (or a texture of no size) draws nothing
    uint32_t cells = 0;             // equal cells side by side; 0 or 1: the whole texture
    std::vector<ImageFrame> frames; // empty for a still picture
    uint32_t current = 0;           // the frame shown
    float timer = 0.0f;             // seconds left for the current frame
};

class Image : public Widget {
public:
    Image(uint32_t id, const char* textureName);
    Image(uint32_t id, Texture* texture);

    Texture* GetTexture() override;
    void SetTexture(Texture* texture) override;
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;
    /** Parks a page's animation on its last frame. */
    virtual void JumpToLastFrame(uint32_t page);
    /** Inset of the pages, in canvas units. */
    virtual float GetPageOffset() { return 0.0f; }

    // The texel rectangle a page shows now: its whole texture, or the current frame's cell.
    static Rect SourceRect(const ImageDesc& page);

    std::vector<ImageDesc> pages;
    uint32_t visibleCount = 1;
    uint32_t pageCount = 1;
    PageSlide slide;

protected:
    void DrawPage(const ImageDesc& page, const Rect& quad, const WidgetLayout& layout);
};

class Images final : public Image {
public:
    Images(uint32_t id, const char* textureName) : Image(id, textureName) {}
    Images(uint32_t id, Texture* texture) : Image(id, texture) {}

    void Draw(const WidgetLayout& layout, bool primary) override;
    float GetPageOffset() override { return margin; }
    // Replaces the pages; the slide is left where it is.
    void SetImages(const std::vector<ImageDesc>& list);
    // Where page i is drawn in a layout rectangle: its slid box, the cell fitted keeping its
    // aspect and moved by the frame's offsets. False when the page is not drawn.
    bool PageRect(uint32_t page, const Rect& rect, Rect& out);

    float margin = 0.0f;
};
