#include "ui/arrows.h"
#include "store/store.h"
#include "ui/draw.h"

// An empty key list gives maxIndex -1, and the lookup of entry 0 then fails, which leaves the text
// unset.
Arrows::Arrows(uint32_t id, const std::vector<uint32_t>& keysArg)
    : Widget(id, kWidgetSelector), textObject("static", 0.0f, 1, 1), keyed(1), keys(keysArg),
      maxIndex(int32_t(keysArg.size()) - 1) {
    std::string text;
    if (EntryText(0, text)) textObject.SetText(text);
}

Arrows::Arrows(uint32_t id, int32_t maxIndexArg, int32_t indexArg, bool wrapArg)
    : Widget(id, kWidgetSelector), textObject("static", 0.0f, 1, 1), keyed(0), index(indexArg),
      maxIndex(maxIndexArg), wrap(wrapArg ? 1 : 0) {}

// Reads only the list chosen by keyed. On false, out is left untouched, so callers must test the
// result before using it.
bool Arrows::EntryText(int32_t i, std::string& out) const {
    if (i < 0) return false;
    if (keyed) {
        if (size_t(i) >= keys.size()) return false;
        out = GetString(keys[size_t(i)]);
        return true;
    }
    if (size_t(i) >= literals.size()) return false;
    out = literals[size_t(i)];
    return true;
}

// Stores the index even when it is out of range, with empty text. An index in range that has no
// entry, as in a numeric selector without literals, leaves the previous text in place.
void Arrows::SetIndex(int32_t i) {
    index = i;
    std::string text;
    if (i < 0 || i > maxIndex) {
        textObject.SetText("");
    } else if (EntryText(i, text)) {
        textObject.SetText(text);
    }
}

// Pulls the index into 0..max without starting a slide. A negative max means no entries and sets
// the index to -1; a later max of 0 or more brings it back to 0.
void Arrows::SetCount(int32_t max) {
    maxIndex = max;
    if (max < 0) {
        index = -1;
    } else if (index < 0) {
        index = 0;
    } else if (index > max) {
        index = max;
    }
    if (keyed && index >= 0 && size_t(index) < keys.size()) {
        textObject.SetText(index > maxIndex ? std::string() : GetString(keys[size_t(index)]));
    }
}

// Each arrow's zone is as wide as the rectangle is high. The point is not checked against the
// rectangle: one beyond either end counts as that arrow.
bool Arrows::HitTest(Vec2 point, const Rect& rect, uint32_t& part) {
    if (point.x < rect.x + rect.height) {
        part = kArrowsLeft;
    } else if (point.x > rect.x + rect.width - rect.height) {
        part = kArrowsRight;
    } else {
        part = kArrowsValue;
    }
    return true;
}

// Only a repeat of the direction already sliding is refused, so the opposite direction can
// interrupt a slide. With wrap and maxIndex 3, left from 0 gives -1, which becomes 3; without wrap
// it is refused and nothing changes.
bool Arrows::Step(uint32_t part) {
    // Holding a direction steps once per slide.
    if (part == slide.direction) return false;
    int32_t next = 0;
    if (part == kArrowsLeft) {
        next = index - 1;
        if (index < 1) {
            if (!wrap) return false;
            if (next < 0) next = maxIndex;
        }
    } else if (part == kArrowsRight) {
        next = index + 1;
        if (index >= maxIndex) {
            if (!wrap) return false;
            if (next > maxIndex) next = 0;
        }
    } else {
        return false;
    }
    SetIndex(next);
    slide.Set(uint32_t(next), part);
    return true;
}

void Arrows::Update(float dt) {
    slide.Update(dt);
}

void Arrows::Draw(const WidgetLayout& layout, bool) {
    const Rect& q = layout.rect;
    float left = 0.0f, right = 0.0f;
    if (IsWidgetFocused(id)) {
        const float v = 0.5f - FocusPulse();
        if (wrap) {
            if (maxIndex >= 1) left = right = v;
        } else {
            // Without wrapping, the arrow pointing past an end stays still to show there is
            // nothing further.
            if (index != 0) left = v;
            if (index != maxIndex) right = v;
        }
    }
    Texture* arrows = FindTexture("arrows");
    if (Drawable(arrows)) {
        const float cw = float(arrows->Width() / 2), ch = float(arrows->Height() / 2);
        const float row = CurrentGame() == 1 ? 0.0f : float(arrows->Height() / 2);
        const float s = 2.0f * q.height / 3.0f;
        // Grows an arrow about its own centre: v = 0.5 adds a tenth of its size on each side,
        // making it 1.2 times as wide and high.
        auto quad = [&](float x, float v) {
            const float a = v * s * 0.2f, b = v * q.height * 0.2f;
            return Rect{x - a, q.y - b, s + 2.0f * a, q.height + 2.0f * b};
        };
        ImageLook look;
        look.opacity = FadeValueA() * layout.opacity;
        look.saturation = layout.saturation;
        look.lightness = layout.lightness;
        DrawImage(arrows, {0.0f, row, cw, ch}, quad(q.x, left), look);
        // The right arrow takes the layout's colour and keeps the lightness just set.
        look.setLightness = false;
        look.color = layout.color;
        DrawImage(arrows, {cw, row, cw, ch}, quad(q.x + q.width - s, right), look);
    }
    std::string text;
    if ((!keys.empty() || !literals.empty()) && EntryText(index, text)) {
        textObject.SetText(text);
        DrawText(textObject, {q.x, q.y, q.width, 0.875f * q.height}, layout);
    }
}
