#include "screens/splash_menu.h"

#include <cstdio>

namespace {

constexpr uint32_t kPicture = 3, kCharacters = 4, kLogos = 5, kPressText = 6, kRightsText = 7;

const ImageDef kImages[] = {
    {481, "images\\%s.png", "ombrel"},
    {481, "images\\%s.png", "qelvra"},
    {481, "splash\\%s.png", "windows.splash_background"},
    {481, "splash\\%s.png", "splash_characters"},
    {481, "splash\\%s.png", "splash_logos"},
};

// The picture of widget 3 in a state.
const char* PictureName(uint32_t state) {
    if (state <= 3) return "ombrel";
    if (state <= 6) return "qelvra";
    return "windows.splash_background";
}

// A texture's pixel size centred on the canvas; nothing without a picture.
Rect CentredOnCanvas(const Texture* texture) {
    if (texture == nullptr || !texture->HasSize()) return {};
    const Rect& canvas = CanvasGeometry().canvasRect;
    const float w = float(texture->Width()), h = float(texture->Height());
    return {canvas.x + (canvas.width - w) / 2.0f, canvas.y + (canvas.height - h) / 2.0f, w, h};
}

// A rectangle grown by k times a size about its centre.
Rect Enlarged(const Rect& r, float k) {
    return {r.x - k * r.width / 2.0f, r.y - k * r.height / 2.0f, r.width * (1.0f + k),
            r.height * (1.0f + k)};
}

// A text line of a height centred across the canvas, at a height above the safe area's bottom.
Rect LineRect(Text& text, float height, float above) {
    const float width = text.GetTextObject()->Measure(height);
    return {(float(kCanvasWidth) - width) / 2.0f, CanvasGeometry().safeRect.y + above, width,
            height};
}

} // namespace

SplashMenu::SplashMenu() : Menu(kSplashMenu) {
    LoadTextures(kImages);
    m_widgetIds = {kPicture, kLogos, kCharacters, kPressText, kRightsText};
    m_picture = std::make_unique<Image>(kPicture, static_cast<Texture*>(nullptr));
    m_characters = std::make_unique<Image>(kCharacters, "splash_characters");
    m_logos = std::make_unique<Image>(kLogos, "splash_logos");
    m_press = std::make_unique<Text>(kPressText, 3);
    m_rights = std::make_unique<Text>(kRightsText, 6);
}

float SplashMenu::StateDuration(uint32_t state) {
    static constexpr float kDurations[10] = {0.0f, 0.5f, 1.5f, 1.0f, 0.5f,
                                             1.5f, 1.0f, 0.5f, 0.0f, 0.5f};
    return state < 10 ? kDurations[state] : 0.0f;
}

void SplashMenu::SetFooterHints(bool) {
    SetFooterHintKeys({kNoText, kNoText, kNoText, kNoText}, true);
}

void SplashMenu::OnEnter() {
    std::fputs("Create splash textures...\n", stdout);
    m_state = 0;
    m_entered = true;
    m_timer.Start(true, 0.0f); // the first update moves on to state 1
    m_blink.looping = 1;
    m_blink.pingPong = 1;
    m_blink.Start(true, 0.5f);
}

void SplashMenu::OnHidden() {
    std::fputs("Free splash textures...\n", stdout);
}

bool SplashMenu::Press(bool down) {
    if (down && m_state == kWaiting) m_timer.Start(true, 0.0f);
    return true;
}

bool SplashMenu::OnPointer(Vec2, bool, bool buttonDown, bool) {
    return Press(buttonDown);
}

bool SplashMenu::OnAction(MenuAction, uint32_t, bool pressed, bool) {
    return Press(pressed);
}

void SplashMenu::Update(float dt) {
    Menu::Update(dt);
    // The sequence runs only while the splash is on screen: once it has handed over to game
    // select it never asks for the switch again.
    if (!m_entered || CurrentMenuId() != kSplashMenu) return;
    m_blink.Update(dt);
    m_timer.Update(dt);
    if (!m_timer.forward || !m_timer.IsFinished()) return;
    if (m_state == 9) {
        SetMenu(kGameSelectMenu, true);
        return;
    }
    ++m_state;
    const float duration = StateDuration(m_state);
    // The waiting state runs its timer backwards, which never counts as finished.
    m_timer.Start(duration > 0.0f, duration);
}

void SplashMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    if (m_state == 0) return;
    const float p = m_timer.Progress();
    const uint32_t phase = (m_state - 1) % 3; // 0 fading in, 1 shown, 2 fading out
    const bool title = m_state >= 7;
    float o = 0.0f;
    switch (widgetId) {
    case kPicture: {
        m_picture->SetTexture(FindTexture(PictureName(m_state)));
        layout.rect = CentredOnCanvas(m_picture->GetTexture());
        o = phase == 0 ? p : phase == 1 ? 1.0f : 1.0f - p;
        break;
    }
    case kCharacters:
    case kLogos: {
        Image& image = widgetId == kLogos ? *m_logos : *m_characters;
        layout.rect = CentredOnCanvas(image.GetTexture());
        if (!title) break;
        o = phase == 0 ? p : phase == 1 ? 1.0f : 1.0f - p;
        // The logos shrink from 3.5 times their size while fading in and grow again on the
        // way out.
        if (widgetId == kLogos && phase != 1) {
            layout.rect = Enlarged(layout.rect, phase == 0 ? (1.0f - p) * 2.5f : p * 2.5f);
        }
        break;
    }
    case kPressText:
        layout.rect = LineRect(*m_press, 64.0f, 96.0f);
        if (m_state == kWaiting) o = m_blink.Progress() > 0.5f ? 1.0f : 0.0f;
        if (m_state == 9) o = 1.0f - p;
        break;
    case kRightsText:
        layout.rect = LineRect(*m_rights, 48.0f, 32.0f);
        if (m_state == kWaiting) o = 1.0f;
        if (m_state == 9) o = 1.0f - p;
        break;
    default: break;
    }
    // Invisible in the next screen's context, so that the splash fades out with the transition.
    if (layout.context != kSplashMenu) o = 0.0f;
    layout.opacity = o;
}

Widget* SplashMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kPicture: return m_picture.get();
    case kCharacters: return m_characters.get();
    case kLogos: return m_logos.get();
    case kPressText: return m_press.get();
    case kRightsText: return m_rights.get();
    default: return nullptr;
    }
}
