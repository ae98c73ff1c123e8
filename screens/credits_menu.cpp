#include "screens/credits_menu.h"

std::vector<CreditsEntry> g_creditsCache;

namespace {

constexpr uint32_t kFrame = 60, kText = 61;
constexpr float kPanelWidth = 1280.0f, kPanelHeight = 704.0f;

// The logo of the maker; the publisher's and the games' logos are the splash and game select
// screens' pictures.
const ImageDef kCreditsImageDefs[] = {{225, "images\\%s.png", "qelvra_logo"}};

const std::vector<uint32_t> kHitOrder = {kText, kFrame};

} // namespace

CreditsMenu::CreditsMenu() : Menu(kCreditsMenu) {
    LoadTextures(kCreditsImageDefs);
    m_widgetIds = {kFrame, kText};
    m_frame = std::make_unique<Box>(kFrame, 33);
    m_text = std::make_unique<CreditsText>(kText, *m_frame);
}

Widget* CreditsMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kFrame) return m_frame.get();
    if (widgetId == kText) return m_text.get();
    return nullptr;
}

void CreditsMenu::OnEnter() {
    CreditsText& t = *m_text;
    t.speedStep = 1;
    t.pausedRow = -1;
    t.scroll = 0.0f;
    g_creditsCache = CreditsLists()[size_t(CurrentGame())];
    t.RebuildRowTops();
}

void CreditsMenu::NextSpeed() {
    m_text->speedStep = (m_text->speedStep + 1) % 4;
}

bool CreditsMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    switch (action) {
    case kActionConfirm: NextSpeed(); return true;
    case kActionBack: SetMenu(kOptionsMenu, true); return true;
    default: return false;
    }
}

bool CreditsMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    if (HitTestWidgets(this, kHitOrder, point, part) == kNoWidget) {
        SetMenu(kOptionsMenu, true);
    } else {
        NextSpeed();
    }
    return true;
}

void CreditsMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    if (widgetId != kFrame && widgetId != kText) return;
    layout.rect = CentredInSafeArea(kPanelWidth, kPanelHeight);
    if (layout.context == kOptionsMenu) layout.rect.y += OffCanvasRise();
}
