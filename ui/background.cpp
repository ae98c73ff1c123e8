#include <algorithm>

#include "store/store.h"
#include "ui/background.h"
#include "ui/draw.h"
#include "ui/menu.h"

namespace {

const Color kFirstGame{0.8f, 0.0f, 0.0f, 0.75f};
const Color kSecondGame{0.6f, 0.0f, 0.5f, 0.75f};
const Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// 0 on the splash and game select screens, 1 on the inner ones.
float ApexShift(MenuId screen) {
    return screen == kSplashMenu || screen == kGameSelectMenu ? 0.0f : 1.0f;
}

} // namespace

Background::Background(uint32_t id) : Widget(id, kWidgetOther) {
    theme.duration = 0.25f;
    // Setting the slide at rest on the current game avoids a sweep when the widget first appears.
    theme.Set(uint32_t(CurrentGame()), kSlideRest);
    expansion.looping = 1;
    expansion.Start(true, 0.5f);
}

void Background::Update(float dt) {
    theme.Update(dt);
    // The rings stand still during play.
    if (CurrentMenuId() != kGameMenu) expansion.Update(dt);
}

Rect Background::CloudsSource(const Texture& clouds, const Rect& rect) {
    const float tw = float(clouds.Width()), th = float(clouds.Height());
    Rect source{0.0f, 0.0f, tw, th};
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes; the
    // whole texture is then used and no division by zero occurs.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return source;
    const float aspect = rect.width / rect.height;
    if (tw > th * aspect) {
        source.width = th * aspect; // a wider texture: a centred band of its full height
        source.x = (tw - source.width) / 2.0f;
    } else {
        // A 1024 x 1024 texture for a 1600 x 900 rectangle keeps its full width and a height of
        // 1024 / 1.778 = 576, starting at y = 224.
        source.height = tw / aspect;
        source.y = (th - source.height) / 2.0f;
    }
    return source;
}

void Background::Draw(const WidgetLayout& layout, bool) {
    if (g_renderer == nullptr) return;
    Shader* program = g_renderer->UseShader("background");
    if (program == nullptr) return;
    const Rect& D = g_renderer->canvasRect;
    const Rect& A = g_renderer->pictureRect;
    const Rect& O = g_renderer->outerRect;
    const float m = RendererScale();
    const bool first = CurrentGame() == 0;
    program->SetQuadMatrix(layout.rect);
    program->SetFloat("f_opacity", layout.opacity);
    program->SetFloat("f_saturation", layout.saturation);

    const float p = theme.tween.Progress();
    const float X = D.x + D.width * (first ? p : 1.0f - p);
    Color L = kFirstGame, R = kSecondGame;
    const float u = (X - D.width / 2.0f) / (D.width / 4.0f);
    if (u >= 1.0f) R = LerpColor(kSecondGame, kBlack, u - 1.0f);
    if (u <= -1.0f) L = LerpColor(kBlack, kFirstGame, u + 2.0f);

    float a = ApexShift(CurrentMenuId());
    const float t = MenuTransitionProgress();
    if (t < 1.0f) {
        const float b = ApexShift(PreviousMenuId());
        a = b + (a - b) * t;
    }
    const Vec2 top{X + (first ? 1.0f : -1.0f) * a * 1280.0f, O.y + 1.1f * O.height};
    const float d = 1.2f * (top.y - O.y);
    program->SetPoint("f_top_pt", top);
    program->SetPoint("f_left_pt", {top.x - d, O.y});
    program->SetPoint("f_right_pt", {top.x + d, O.y});
    SetBounds(program, O, {D.x, A.y + 320.0f, D.width, A.height - 320.0f});
    SetColor(program, "f_left_color", L);
    SetColor(program, "f_right_color", R);
    program->SetFloat("f_stroke_width", 32.0f * m);
    program->SetFloat("f_gradient_width", 704.0f * m);
    program->SetFloat("f_merge_width", 128.0f * m);

    Texture* clouds = FindTexture("clouds");
    if (Drawable(clouds)) program->SetTexture(clouds, CloudsSource(*clouds, layout.rect));
    program->SetPoint("f_center", {D.x + D.width / 2.0f, D.y + D.height / 2.0f});
    SetColor(program, "f_rings_color", LerpColor(kFirstGame, kSecondGame, first ? 1.0f - p : p));
    program->SetFloat("f_invradius", m > 0.0f ? 1.0f / (128.0f * m) : 0.0f);
    program->SetFloat("f_expansion", std::clamp(expansion.Progress(), 0.0f, 1.0f));
    g_renderer->Draw();
    program->ClearTexture();
    g_renderer->ResetShader();
}
