#include "screens/background_menu.h"

#include "input/input.h"

namespace {

constexpr uint32_t kBackgroundWidget = 1;
constexpr float kFooterHeight = 60.0f;

const ImageDef kImages[] = {
    {481, "images\\%s.png", "clouds"},
    {481, "images\\%s.png", "windows.icons"},
    {481, "images\\%s.png", "arrows"},
};

} // namespace

BackgroundMenu::BackgroundMenu() : Menu(kBackgroundMenu), m_background(kBackgroundWidget) {
    LoadTextures(kImages);
    m_widgetIds = {kBackgroundWidget, kFooterWidgetId};
    MenuFooter().SetTheme(&m_background.theme);
}

BackgroundMenu::~BackgroundMenu() {
    // A screen built again is built before the old one goes: the new one's slide stays.
    if (MenuFooter().Theme() == &m_background.theme) MenuFooter().SetTheme(nullptr);
}

bool BackgroundMenu::OnAction(MenuAction, uint32_t, bool, bool) {
    return true;
}

void BackgroundMenu::Update(float dt) {
    MenuFooter().SetControllerPresent(!g_padSlots.empty());
    Menu::Update(dt);
}

void BackgroundMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Renderer& geometry = CanvasGeometry();
    const Rect& safe = geometry.safeRect;
    layout.rect = {};
    if (widgetId == kBackgroundWidget) {
        layout.rect = geometry.outerRect;
    } else if (widgetId == kFooterWidgetId) {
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
    if (widgetId == kBackgroundWidget) return &m_background;
    if (widgetId == kFooterWidgetId) return &MenuFooter();
    return nullptr;
}
