#include <algorithm>

#include "store/store.h"
#include "ui/draw.h"
#include "ui/fill_widget.h"
#include "ui/text.h"

Text::Text(uint32_t id, uint32_t key)
    : Widget(id, kWidgetOther), m_textObject("static", 0.0f, 1, 1), m_key(key) {
    Show(GetString(key));
}

void Text::Show(const std::string& text) {
    m_text = text;
    m_textObject.SetText(m_text);
}

void Text::SetString(const std::string& literal) {
    m_key = kNoText;
    Show(literal);
}

void Text::Update(float) {
    // Fetching anew lets a changed language show without rebuilding the widget; a literal has
    // kNoText here and stays as set.
    if (m_key != kNoText) Show(GetString(m_key));
}

void Text::Draw(const WidgetLayout& layout, bool) {
    Rect r = layout.rect;
    if (id != kNoWidget && IsWidgetFocused(id)) r = PulseRect(r, FocusPulse());
    Color tint = layout.color;
    AdjustSaturation(tint, layout.saturation, layout.lightness);
    m_textObject.opacity = layout.opacity;
    SetTint(m_textObject, tint);
    DrawText(m_textObject, r, layout);
}

Paragraph::Paragraph(uint32_t id, uint32_t key) : Text(id, key) {
    m_textObject.SetFont("static");
    m_textObject.size = 64.0f;
    m_textObject.horizontalAlign = 0;
    m_textObject.verticalAlign = 1;
}

std::vector<Rect> Paragraph::Bands(const WidgetLayout& layout) {
    std::vector<Rect> bands;
    m_textObject.Layout();
    const Font* font = m_textObject.ActiveFont();
    if (font == nullptr || font->lineHeight == 0) return bands;
    const Rect& R = layout.rect;
    const float lineHeight = float(font->lineHeight);
    const float s = m_textObject.DrawScale(R);
    const float H = s * m_textObject.height;
    float y = 0.0f;
    switch (m_textObject.verticalAlign) {
    case 0: y = R.y + R.height; break;
    case 1: y = R.y + (R.height + H) / 2.0f; break;
    case 2: y = R.y + H; break;
    default: break;
    }
    for (const TextLine& line : m_textObject.laidOut) {
        y -= lineHeight * s;
        // From the line's start to the right edge of its ink, as DrawScale measures it.
        const float w = line.quads.empty() ? 0.0f : line.inkRight * s;
        const float lw = float(line.width) * s;
        float x = R.x;
        if (m_textObject.horizontalAlign == 1) x = R.x + (R.width - lw) / 2.0f;
        if (m_textObject.horizontalAlign == 2) x = R.x + R.width - lw;
        bands.push_back(Rect{x, y, w, lineHeight * s});
    }
    if (mergeBands && !bands.empty()) {
        // One band: the block's bounding box.
        float left = bands[0].x, bottom = bands[0].y;
        float right = bands[0].x + bands[0].width, top = bands[0].y + bands[0].height;
        for (const Rect& b : bands) {
            left = std::min(left, b.x);
            bottom = std::min(bottom, b.y);
            right = std::max(right, b.x + b.width);
            top = std::max(top, b.y + b.height);
        }
        bands.assign(1, Rect{left, bottom, right - left, top - bottom});
    }
    std::vector<Rect> out;
    for (size_t i = 0; i < bands.size(); ++i) {
        Rect b = bands[i];
        if (!(b.width > kEpsilon)) continue;
        b = Rect{b.x - 32.0f, b.y, b.width + 64.0f, b.height};
        if (i == 0) b.height += 8.0f;
        if (i + 1 == bands.size()) {
            b.y -= 8.0f;
            b.height += 8.0f;
        }
        out.push_back(b);
    }
    return out;
}

void Paragraph::Draw(const WidgetLayout& layout, bool primary) {
    m_textObject.saturation = layout.saturation;
    if (bandColor.a > kEpsilon) {
        FillWidget band(kNoWidget, bandColor);
        WidgetLayout bandLayout = layout;
        // Bands go first so that the text lies on top of them.
        for (const Rect& b : Bands(layout)) {
            bandLayout.rect = b;
            band.Draw(bandLayout, false);
        }
    }
    Text::Draw(layout, primary);
}

Title::Title(uint32_t id, uint32_t key) : Text(id, key) {
    m_textObject.horizontalAlign = 1;
    m_textObject.verticalAlign = 1;
}

void Title::Draw(const WidgetLayout& layout, bool primary) {
    // Text::Draw sets opacity and tint but not this field, so it is set here on each draw.
    m_textObject.saturation = 1.0f;
    Text::Draw(layout, primary);
}

Game_Arrow::Game_Arrow(uint32_t id, const std::string& text) : Text(id, kNoText) {
    SetString(text);
}

void Game_Arrow::Update(float dt) {
    Text::Update(dt);
    tween.Update(dt);
}

void Game_Arrow::Draw(const WidgetLayout& layout, bool primary) {
    float t = 0.0f;
    if (tween.forward) {
        const float p = tween.Progress();
        // The flash fills the last third of a forward tween: progress 0.75 gives t = 0.25, which
        // lifts a red of 0.1 to 0.325. At t = 1 the label is white.
        if (p > 2.0f / 3.0f) t = (p - 2.0f / 3.0f) * 3.0f;
    }
    WidgetLayout copy = layout;
    Color base;
    bool flashes = true;
    if (id == 10) {
        base = Color{0.1f, 0.55f, 0.0f, 1.0f};
    } else if (id == 13) {
        base = Color{0.95f, 0.4f, 0.0f, 1.0f};
    } else {
        flashes = false;
    }
    if (flashes) {
        copy.color = Color{base.r + (1.0f - base.r) * t, base.g + (1.0f - base.g) * t,
                           base.b + (1.0f - base.b) * t, base.a + (1.0f - base.a) * t};
    }
    Text::Draw(copy, primary);
}
