#include "screens/background_menu.h"

#include "input/input.h"

namespace {

constexpr uint32_t kBackgroundWidget = 1;
constexpr uint32_t kFooterWidget = 2;
constexpr float kFooterHeight = 60.0f;

const ImageDef kImages[] = {
    {481, "images\\%s.png", "clouds"},
    {481, "images\\%s.png", "windows.icons"},
    {481, "images\\%s.png", "arrows"},
};

// The footer of the layer that is alive; every screen's hints go to it.
Footer* s_footer = nullptr;

void ReceiveHints(const FooterHintKeys& keys, bool instant) {
    if (s_footer != nullptr) s_footer->SetHints(keys, instant);
}

} // namespace

BackgroundMenu::BackgroundMenu() : Menu(kBackgroundMenu) {
    LoadTextures(kImages);
    m_widgetIds = {kBackgroundWidget, kFooterWidget};
    m_background = std::make_unique<Background>(kBackgroundWidget);
    m_footer = std::make_unique<Footer>(kFooterWidget);
    m_footer->SetTheme(&m_background->theme);
    s_footer = m_footer.get();
    SetFooterHintsReceiver(ReceiveHints);
}

BackgroundMenu::~BackgroundMenu() {
    if (s_footer == m_footer.get()) {
        s_footer = nullptr;
        SetFooterHintsReceiver(nullptr);
    }
}

bool BackgroundMenu::OnAction(MenuAction, uint32_t, bool, bool) {
    return true;
}

void BackgroundMenu::Update(float dt) {
    m_footer->SetControllerPresent(!g_padSlots.empty());
    Menu::Update(dt);
}

void BackgroundMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Renderer& geometry = CanvasGeometry();
    const Rect& safe = geometry.safeRect;
    layout.rect = {};
    if (widgetId == kBackgroundWidget) {
        layout.rect = geometry.outerRect;
    } else if (widgetId == kFooterWidget) {
        layout.rect = {safe.x, safe.y, safe.width, kFooterHeight};
        // Below the visible area for the splash and the game, so that it slides out on the way
        // there and back in on the way out.
        if (layout.context == kSplashMenu || layout.context == kGameMenu) {
            layout.rect.y = geometry.outerRect.y - safe.height;
        }
        layout.saturation = 1.0f; // the quit screen's grey never reaches the footer
    }
    layout.opacity = CurrentMenuId() == kSplashMenu ? 0.0f : FadeValueA();
}

Widget* BackgroundMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kBackgroundWidget) return m_background.get();
    if (widgetId == kFooterWidget) return m_footer.get();
    return nullptr;
}

Background* SharedBackground() {
    auto* layer = dynamic_cast<BackgroundMenu*>(GetMenu(kBackgroundMenu));
    return layer != nullptr ? &layer->GetBackground() : nullptr;
}
