#include "screens/options_menu.h"

namespace {

constexpr uint32_t kFrame = 24, kFirstButton = 25, kLastButton = 29, kLegal = 30;
constexpr float kPanelWidth = 896.0f, kPanelHeight = 620.0f;

// Label keys of the buttons, top to bottom, and the screens they open.
constexpr uint32_t kButtonKeys[5] = {24, 26, 108, 28, 33};
constexpr MenuId kTargets[5] = {kSettingsMenu, kJoystickMenu, kKeyboardMenu, kAchievementsMenu,
                                kCreditsMenu};

const std::vector<uint32_t> kHitOrder = {kFirstButton,     kFirstButton + 1, kFirstButton + 2,
                                         kFirstButton + 3, kLastButton,      kFrame};

bool IsButton(uint32_t id) {
    return id >= kFirstButton && id <= kLastButton;
}

} // namespace

OptionsMenu::OptionsMenu() : Menu(kOptionsMenu) {
    m_widgetIds = {kFrame};
    for (uint32_t id = kFirstButton; id <= kLastButton; ++id)
        m_widgetIds.push_back(id);
    m_widgetIds.push_back(kLegal);
    m_frame = std::make_unique<Box>(kFrame, 20);
    for (uint32_t i = 0; i < 5; ++i)
        m_buttons[i] = std::make_unique<Button>(kFirstButton + i, kButtonKeys[i]);
    m_legal = std::make_unique<Paragraph>(kLegal, 202);
    TextObject* t = m_legal->GetTextObject();
    t->SetFont("arial");
    t->size = 25.0f;
    t->horizontalAlign = 0;
    t->verticalAlign = 2;
    m_focus = kFirstButton;
}

MenuId OptionsMenu::Target(uint32_t buttonId) {
    return IsButton(buttonId) ? kTargets[buttonId - kFirstButton] : kNoMenu;
}

Widget* OptionsMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kFrame) return m_frame.get();
    if (IsButton(widgetId)) return m_buttons[widgetId - kFirstButton].get();
    if (widgetId == kLegal) return m_legal.get();
    return nullptr;
}

bool OptionsMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed || action < kActionUp) return handled;
    switch (action) {
    case kActionUp:
        // The column does not wrap: at its ends the focus stays and the action is reported as not
        // handled.
        if (!IsButton(m_focus) || m_focus == kFirstButton) return false;
        --m_focus;
        return true;
    case kActionDown:
        if (!IsButton(m_focus) || m_focus == kLastButton) return false;
        ++m_focus;
        return true;
    case kActionConfirm:
        if (!IsButton(m_focus)) return false;
        SetMenu(Target(m_focus), true);
        return true;
    case kActionBack: SetMenu(kGameSelectMenu, true); return true;
    default: return false;
    }
}

bool OptionsMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    // The first press on a button only focuses it and a second one opens its screen. A press on
    // the frame changes nothing but is still consumed.
    if (hit == kNoWidget) {
        SetMenu(kGameSelectMenu, true);
    } else if (hit == m_focus) {
        SetMenu(Target(hit), true);
    } else if (IsButton(hit)) {
        m_focus = hit;
    }
    return true;
}

void OptionsMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect& safe = CanvasGeometry().safeRect;
    const Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    Rect& r = layout.rect;
    if (widgetId == kFrame) {
        r = Rect{P.x, P.y + 100.0f, kPanelWidth, kPanelHeight};
    } else if (IsButton(widgetId)) {
        // y grows upwards, so the last button is the lowest: 29 starts 48 above the frame's lower
        // edge, 25 starts 432 above it.
        r = Rect{P.x + 64.0f, P.y + 100.0f + (float(kLastButton - widgetId) + 0.5f) * 96.0f, 768.0f,
                 96.0f};
        m_buttons[widgetId - kFirstButton]->PlaceText(r, IsFocused(widgetId));
    } else if (widgetId == kLegal) {
        // The column is as wide as the notices at size 40; they are drawn smaller inside it.
        TextObject* t = m_legal->GetTextObject();
        const float size = t->size;
        t->size = 40.0f;
        const float m = t->Measure(40.0f);
        // Without this the text would keep the measuring size of 40 from the first layout on.
        t->size = size;
        r = Rect{safe.width - m, safe.y, m, safe.height};
    } else {
        return;
    }
    // The panel lies above the view for game select and below it for the screens its buttons open,
    // while the legal text moves sideways for both. In the panel's own context nothing is shifted.
    switch (layout.context) {
    case kGameSelectMenu:
        if (widgetId == kLegal) {
            r.x += OffCanvasShift();
        } else {
            r.y += OffCanvasRise();
        }
        break;
    case kJoystickMenu:
    case kAchievementsMenu:
    case kSettingsMenu:
    case kKeyboardMenu:
    case kCreditsMenu:
        if (widgetId == kLegal) {
            r.x += OffCanvasShift();
        } else {
            r.y -= OffCanvasRise();
        }
        break;
    default: break;
    }
}
