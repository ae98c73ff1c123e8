#include "screens/keyboard_menu.h"

namespace {

// The twelve line ids are consecutive and match kKeyboardLines; m_lines is indexed by id - 48.
constexpr uint32_t kFrame = 46, kPlayer = 47, kFirstLine = 48, kLastLine = 59;
constexpr uint32_t kRadarLine = 57, kJumpLine = 58, kSlideLine = 59;
// Labels are found by adding the line number, so text keys 174 to 185 must keep the order of the
// lines.
constexpr uint32_t kFirstLabel = 174;
constexpr float kPanelWidth = 1320.0f, kPanelHeight = 716.0f, kRowWidth = 792.0f;

// The key part of a line: up to two text keys fetched in the current language, then a literal.
struct KeyPart {
    uint32_t key;
    // Joined on without a separator, which is why the entries bring their own leading space. It
    // comes last, after secondKey.
    const char* literal;
    uint32_t secondKey = kNoText;
};
constexpr uint32_t kSpace = 186, kEscape = 187, kNumPad = 188, kEnter = 189;

// Indexed by player, then by line in the order of the widget ids: entry 9 is the radar line, 10
// the jump line and 11 the slide line.
const KeyPart kKeyParts[2][kKeyboardLines] = {
    {{kNoText, " W"},
     {kNoText, " S"},
     {kNoText, " A"},
     {kNoText, " D"},
     {kSpace, ""},
     {kNoText, " C"},
     {kNoText, " V"},
     {kNoText, " B"},
     {kEscape, ""},
     {kNoText, " ~"},
     {kNoText, " M"},
     {kNoText, " N"}},
    {{kNumPad, " 8"},
     {kNumPad, " 5 / 2"},
     {kNumPad, " 4"},
     {kNumPad, " 6"},
     {kNumPad, "", kEnter},
     {kNumPad, " -"},
     {kNumPad, " +"},
     {kNumPad, " *"},
     {kEscape, ""},
     {kNoText, " ~"},
     {kNumPad, " 0"},
     {kNumPad, " ."}},
};

// The selector lies inside the frame and must be tested before it to receive its clicks.
const std::vector<uint32_t> kHitOrder = {kPlayer, kFrame};

} // namespace

KeyboardMenu::KeyboardMenu() : Menu(kKeyboardMenu) {
    m_widgetIds = {kFrame, kPlayer};
    for (uint32_t id = kFirstLine; id <= kLastLine; ++id)
        m_widgetIds.push_back(id);
    m_frame = std::make_unique<Box>(kFrame, 108);
    m_player = std::make_unique<Arrows>(kPlayer, std::vector<uint32_t>{41, 42});
    m_player->wrap = 0;
    for (uint32_t i = 0; i < kKeyboardLines; ++i) {
        m_lines[i] = std::make_unique<Text>(kFirstLine + i, kFirstLabel + i);
        TextObject* t = m_lines[i]->GetTextObject();
        t->size = 45.0f;
        t->horizontalAlign = 0;
        t->verticalAlign = 2;
    }
    m_focus = kPlayer;
}

Widget* KeyboardMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kFrame) return m_frame.get();
    if (widgetId == kPlayer) return m_player.get();
    if (widgetId >= kFirstLine && widgetId <= kLastLine)
        return m_lines[widgetId - kFirstLine].get();
    return nullptr;
}

std::string KeyboardMenu::BindingLine(uint32_t player, uint32_t i) {
    if (player > 1 || i >= kKeyboardLines) return std::string();
    const KeyPart& part = kKeyParts[player][i];
    std::string line = GetString(kFirstLabel + i);
    if (part.key != kNoText) line += GetString(part.key);
    if (part.secondKey != kNoText) line += GetString(part.secondKey);
    return line + part.literal;
}

void KeyboardMenu::RefreshBindings() {
    const int32_t player = m_player->index;
    // With any other index the lines keep their present strings.
    if (player != 0 && player != 1) return;
    for (uint32_t i = 0; i < kKeyboardLines; ++i)
        m_lines[i]->SetString(BindingLine(uint32_t(player), i));
}

void KeyboardMenu::OnEnter() {
    m_origin = PreviousMenuId();
    // The index is reset before the refresh, which reads it.
    m_player->SetIndex(0);
    RefreshBindings();
}

void KeyboardMenu::BackToOrigin() {
    // Falls back to the options screen when no earlier screen was recorded.
    SetMenu(m_origin != kNoMenu ? m_origin : kOptionsMenu, true);
}

bool KeyboardMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    switch (action) {
    case kActionLeft:
    case kActionRight:
        if (m_focus != kPlayer) return false;
        // A refused step leaves the action unhandled and the lines untouched.
        if (!m_player->Step(action == kActionLeft ? kArrowsLeft : kArrowsRight)) return false;
        RefreshBindings();
        SetFooterHints(false);
        return true;
    case kActionBack: BackToOrigin(); return true;
    default: return false;
    }
}

bool KeyboardMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kPlayer) {
        if (m_player->Step(part)) RefreshBindings();
    } else if (hit == kNoWidget) {
        BackToOrigin();
    }
    return true;
}

void KeyboardMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect& safe = CanvasGeometry().safeRect;
    const Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    const float cx = safe.x + (safe.width - kRowWidth) / 2.0f;
    const bool secondGame = CurrentGame() == 1;
    Rect& r = layout.rect;
    if (widgetId == kFrame) {
        r = P;
    } else if (widgetId == kPlayer) {
        r = Rect{cx, safe.y + (safe.height - 96.0f) / 2.0f + 0.3f * kPanelHeight, kRowWidth, 96.0f};
    } else if (widgetId >= kFirstLine && widgetId <= kLastLine) {
        // The directions on the left, the other actions on the right; the radar line belongs to
        // the first game, the jump and slide lines (from the radar line's place) to the second.
        const uint32_t i = widgetId - kFirstLine;
        const bool left = i < 4;
        // Slots count down from the top of a column. Id 52 gets slot 0 and id 57 slot 5; id 58
        // starts at 5 again and id 59 gets 6.
        const uint32_t slot = left ? i : widgetId >= kJumpLine ? widgetId - kJumpLine + 5 : i - 4;
        // Slots are 48 apart, so slot 5 lies at P.y + 154.
        r = Rect{left ? cx - 0.1f * kPanelWidth : cx + 0.3f * kPanelWidth,
                 P.y + 394.0f - 48.0f * float(slot), kRowWidth, 96.0f};
        // The radar and jump lines share slot 5, and these opposite conditions keep them from
        // showing together.
        if (widgetId == kRadarLine ? secondGame : widgetId >= kJumpLine && !secondGame) {
            layout.opacity = 0.0f;
        }
    } else {
        return;
    }
    if (layout.context == kOptionsMenu || layout.context == kPauseMenu) r.y += OffCanvasRise();
}
