#include <algorithm>

#include "store/store.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/tween.h"

const char* const kHeroPictures[8] = {
    "rulf",      "mirra",      "rulf_mirra",      "mirra_rulf",
    "rulf_head", "mirra_head", "rulf_mirra_head", "rulf_mirra_head2"};

Button::Button(uint32_t id, uint32_t key)
    : Widget(id, kWidgetButton), m_key(key), m_textObject(nullptr, 0.0f, 1, 1) {
    // Fetches the label at once, so that PlaceText can measure it before the first frame.
    Update(0.0f);
}

// Looks the string up on each update, so the label follows whatever GetString currently returns.
// Without a key the label stays as it is.
void Button::Update(float) {
    if (m_key == kNoText) return;
    m_label = GetString(m_key);
    m_textObject.SetText(m_label);
}

float Button::LabelWidth(float height) {
    return m_textObject.Measure(height);
}

void Button::FitWidth(Rect& r, float width) {
    // A label wider than the rectangle keeps to it and is drawn smaller.
    width = std::min(width, r.width);
    r.x += (r.width - width) / 2.0f;
    r.width = width;
}

void Button::PlaceText(Rect& r, bool withBrackets) {
    float w = LabelWidth(r.height);
    if (withBrackets && decorated) w += r.height / 2.0f;
    FitWidth(r, w);
}

// The label and bracket room are centred first and the icon is added outside them, so the text
// does not move. For a 200 wide label at height 40, the width is 220, then 260 with the icon; an
// icon on the left also moves x back by 40.
void SelectButton::PlaceText(Rect& r, bool iconRight, bool withIcon) {
    float w = LabelWidth(r.height);
    if (withIcon && decorated) w += r.height / 2.0f;
    FitWidth(r, w);
    if (withIcon) {
        r.width += r.height;
        if (!iconRight) r.x -= r.height;
    }
}

void ContinueButton::PlaceText(Rect& r, bool iconRight, int32_t heroes, bool withIcon) {
    float w = LabelWidth(r.height);
    // The heroes' share is added before centring, so label and picture are centred as one group,
    // unlike the icon.
    if (heroes != kNoHeroes) w += 1.25f * r.height;
    if (withIcon && decorated) w += r.height / 2.0f;
    FitWidth(r, w);
    if (withIcon) {
        r.width += r.height;
        if (!iconRight) r.x -= r.height;
    }
}

void Button::Draw(const WidgetLayout& layout, bool) {
    DrawButton(layout, {IsWidgetFocused(id), CurrentGame() == 1, false, kNoHeroes, 0});
}

void SelectButton::Draw(const WidgetLayout& layout, bool) {
    DrawButton(layout, {IsWidgetFocused(id), CurrentGame() == 1, true, kNoHeroes, 0});
}

void ContinueButton::Draw(const WidgetLayout& layout, bool) {
    // A game other than 0 or 1 falls back to the current one. Which side the gun and heroes take
    // depends on the widget id alone.
    const int game = m_game == 0 || m_game == 1 ? m_game : CurrentGame();
    DrawButton(layout, {IsWidgetFocused(id), id == 19, true, m_heroes, game});
}

void Button::DrawButton(const WidgetLayout& layout, const Look& look) {
    Rect R = layout.rect;
    if (look.focused && look.gun) {
        Rect I{R.x, R.y, R.height, R.height};
        if (look.flip) {
            I.x = R.x + R.width - R.height;
        } else {
            R.x += R.height;
        }
        R.width -= R.height;
        Texture* guns = FindTexture("guns");
        if (Drawable(guns)) {
            const float cw = float(guns->Width() / 2), ch = float(guns->Height() / 2);
            const Rect source = look.flip ? Rect{cw, ch, cw, ch} : Rect{0.0f, 0.0f, cw, ch};
            ImageLook image;
            image.opacity = layout.opacity;
            image.saturation = layout.saturation;
            image.color = layout.color;
            DrawImage(guns, source, I, image);
        }
    }
    if (look.focused && decorated) {
        DrawBrackets(R, layout);
        R.x += R.height / 4.0f;
        R.width -= R.height / 2.0f;
    }
    if (look.heroes != kNoHeroes) {
        Rect H{R.x, R.y, R.height, R.height};
        if (look.flip) {
            R.x += 1.25f * R.height;
        } else {
            H.x = R.x + R.width - R.height;
        }
        R.width -= 1.25f * R.height;
        Texture* picture = FindTexture(kHeroPictures[(look.heroes & 3) + 4 * look.heroGame]);
        if (Drawable(picture)) {
            ImageLook image;
            image.opacity = FadeValueA() * layout.opacity;
            image.saturation = layout.saturation;
            image.color = layout.color;
            DrawImage(picture, {0.0f, 0.0f, float(picture->Width()), float(picture->Height())}, H,
                      image);
        }
    }
    DrawLabel(R, look.focused, layout);
}

void Button::DrawBrackets(const Rect& R, const WidgetLayout& layout) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("brackets");
    if (program == nullptr) return;
    const float m = RendererScale();
    program->SetQuadMatrix(R);
    program->SetRect("f_rect", FromCanvasTop(R));
    program->SetFloat("f_opacity", layout.opacity);
    SetColor(program, "f_color",
             CurrentGame() == 1 ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.9f, 1.0f, 0.05f, 1.0f});
    program->SetFloat("f_thickness", 4.0f * m);
    program->SetFloat("f_side", 16.0f * m);
    SetBounds(program, R, R);
    g_renderer->Draw();
    g_renderer->ResetShader();
}

void Button::DrawLabel(const Rect& R, bool focused, const WidgetLayout& layout) {
    m_textObject.SetText(m_label);
    m_textObject.opacity = layout.opacity;
    m_textObject.saturation = layout.saturation;
    m_textObject.tinted = 0; // the font's own colours show
    const Rect T = focused ? PulseRect(R, FocusPulse()) : R;
    DrawText(m_textObject, T, layout);
}
