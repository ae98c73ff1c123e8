#pragma once

// Boxes: the framed panel of every screen with cut corners in the current game's colour and an
// optional title; a list box with a scroll bar following another widget's slide; the volume bar.

#include <array>

#include "ui/tween.h"
#include "ui/widget.h"

// A corner measured inwards from the sides of the box's rectangle, in canvas units.
struct BoxCorner {
    float dx = 0.0f;
    float dy = 0.0f;
};

// c0-c3 the outer corners, c4-c7 the inner ones.
using BoxCorners = std::array<BoxCorner, 8>;

// A frame cut at two opposite corners with a deep band at the top for the title.
extern const BoxCorners kDefaultBoxCorners;

// The panel colour of a game.
Color BoxColor(int game);

class Box : public Widget {
public:
    // Corner i is cornerTable[i xor flip]: flip 1 mirrors left and right, 2 top and bottom.
    Box(uint32_t id, const BoxCorners& cornerTable, uint32_t titleKey, uint32_t flip);
    Box(uint32_t id, uint32_t titleKey) : Box(id, kDefaultBoxCorners, titleKey, 0) {}

    void Draw(const WidgetLayout& layout, bool primary) override;
    /** The largest rectangle inside the inner corners. */
    virtual Rect GetContentRect(const Rect& rect);
    /** Where the box's content goes. */
    virtual Rect GetInnerRect(const Rect& rect) { return GetContentRect(rect); }

    TextObject title;
    uint32_t titleKey;
    float scale = 1.0f;
    BoxCorners corners;

protected:
    void DrawFrame(const WidgetLayout& layout);
};

class ListBox final : public Box {
public:
    ListBox(uint32_t id, uint32_t titleKey) : Box(id, titleKey) {}

    void Draw(const WidgetLayout& layout, bool primary) override;
    Rect GetInnerRect(const Rect& rect) override;
    // The scroll bar's thumb for a track rectangle.
    Rect ScrollThumbRect(const Rect& track) const;

    uint32_t visibleRows = 0;
    uint32_t totalRows = 0;
    const PageSlide* rows = nullptr; // may stay null while totalRows is 0
};

class Volume final : public Box {
public:
    Volume(uint32_t id, uint32_t titleKey);

    void Draw(const WidgetLayout& layout, bool primary) override;
    // What the screen reads from the audio layer each frame: whether output is available and
    // the master volume (0..1).
    void SetAudio(bool available, float masterVolume);

    TextObject marker;

private:
    bool m_audioAvailable = false;
    float m_masterVolume = 0.0f;
};
