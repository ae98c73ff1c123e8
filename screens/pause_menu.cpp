#include "screens/pause_menu.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "game/game.h"

namespace {

constexpr uint32_t kBoxId = 74;
constexpr uint32_t kResumeId = 75;
constexpr uint32_t kSettingsId = 76;
constexpr uint32_t kQuitSaveId = 77;
constexpr uint32_t kQuitNoSaveId = 78;

constexpr float kRowHeight = 96.0f;
constexpr float kPictureLines = 224.0f;

} // namespace

// clang-format off
const std::array<ShakeKey, 27> kShakeKeys = {{
    {14, 16}, {1, -16}, {2, 16}, {1, -16}, {1, -14}, {2, 14}, {1, -14}, {1, -8}, {2, 8},
    {1, -8},  {1, -7},  {2, 7},  {1, -7},  {1, -6},  {2, 6},  {1, -6},  {1, -5}, {2, 5},
    {1, -5},  {1, -4},  {2, 4},  {1, -4},  {1, -3},  {2, 3},  {1, -3},  {1, -2}, {1, 2},
}};
// clang-format on

uint32_t ShakeFrames() {
    // The lambda runs on the first call only; later calls return the stored sum, 48 for the keys
    // above.
    static const uint32_t s_frames = [] {
        uint32_t total = 0;
        for (const ShakeKey& key : kShakeKeys)
            total += key.frames;
        return total;
    }();
    return s_frames;
}

PauseMenu::PauseMenu(GameWidget& picture)
    : Menu(kPauseMenu), m_picture(picture),
      m_box(kBoxId, 190), m_buttons{Button(kResumeId, 191), Button(kSettingsId, 24),
                                    Button(kQuitSaveId, 194), Button(kQuitNoSaveId, 193)} {
    m_widgetIds = {kGameWidgetId, kBoxId, kResumeId, kSettingsId, kQuitSaveId, kQuitNoSaveId};
    m_focus = kResumeId;
}

Widget* PauseMenu::GetWidget(uint32_t widgetId) {
    if (widgetId == kGameWidgetId) return &m_picture;
    if (widgetId == kBoxId) return &m_box;
    if (widgetId >= kResumeId && widgetId <= kQuitNoSaveId) return &m_buttons[widgetId - kResumeId];
    return nullptr;
}

void PauseMenu::OnEnter() {
    switch (PreviousMenuId()) {
    case kGameMenu:
        m_focus = kResumeId;
        AudioPlaySound("shake", 1.0f);
        break;
    case kSettingsMenu: m_focus = kSettingsId; break;
    default: break;
    }
}

float PauseMenu::TransitionDuration(MenuId from) {
    // Frames count from 0, so 48 of them span 47 steps: 47 / 60, about 0.78 seconds.
    // InterpolateRect maps t onto the same 47 steps.
    if (from == kGameMenu) return static_cast<float>(ShakeFrames() - 1) / 60.0f;
    return 0.25f;
}

uint32_t PauseMenu::Neighbour(uint32_t button, int direction) const {
    uint32_t next = button;
    do {
        next = static_cast<uint32_t>(static_cast<int>(next) + direction);
        if (next < kResumeId || next > kQuitNoSaveId) return kNoWidget;
        // Without a game to save, QUIT (SAVE) is passed over.
    } while (next == kQuitSaveId && !saving_allowed());
    return next;
}

void PauseMenu::Activate(uint32_t button, bool byPointer) {
    switch (button) {
    case kResumeId: SetMenu(kGameMenu, !byPointer); break;
    case kSettingsId: SetMenu(kSettingsMenu, true); break;
    case kQuitSaveId:
        save_resume_state(static_cast<GameIndex>(CurrentGame()));
        emulation_destroy();
        SetMenu(kGameSelectMenu, true);
        break;
    case kQuitNoSaveId:
        emulation_destroy();
        SetMenu(kGameSelectMenu, true);
        break;
    default: break;
    }
}

bool PauseMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed || action < kActionUp) return handled;
    switch (action) {
    case kActionUp:
    case kActionDown: {
        const uint32_t next = Neighbour(m_focus, action == kActionUp ? -1 : +1);
        if (next == kNoWidget) return handled;
        m_focus = next;
        return true;
    }
    case kActionConfirm: Activate(m_focus, false); return true;
    case kActionBack:
        m_focus = kResumeId;
        SetMenu(kGameMenu, true);
        return true;
    default: return handled;
    }
}

bool PauseMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled) return handled;
    static const std::vector<uint32_t> s_buttons = {kResumeId, kSettingsId, kQuitSaveId,
                                                    kQuitNoSaveId};
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, s_buttons, point, part);
    // A click beside the box does not leave the screen.
    if (hit == kNoWidget) return handled;
    if (isButtonEvent && buttonDown) {
        // The first press on a button focuses it and a second one activates it. A pointer move
        // over a button is consumed but leaves the focus alone.
        if (hit != m_focus) {
            m_focus = hit;
        } else {
            // QUIT (SAVE) stays usable here while saving is not allowed: it then only quits.
            Activate(hit, true);
        }
    }
    return true;
}

Rect PauseMenu::BoxRect(MenuId context) {
    // The box is as wide as its widest label at size 96, but at least 480, plus 96 on each side.
    // Its 5.5 rows are half a row below the four buttons, the buttons, and one row above them.
    float width = 480.0f;
    for (Button& button : m_buttons) {
        if (TextObject* label = button.GetTextObject())
            width = std::max(width, label->Measure(kRowHeight));
    }
    Rect box = CentredInSafeArea(width + 2.0f * kRowHeight, 5.5f * kRowHeight);
    if (context == kGameSelectMenu || context == kGameMenu) box.y += OffCanvasRise();
    if (context == kSettingsMenu) box.y -= OffCanvasRise();
    return box;
}

void PauseMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    if (widgetId == kGameWidgetId) {
        // The picture stays behind the box, greyed by the in-game screen's own rule.
        LayoutGamePicture(layout);
        return;
    }
    const Rect box = BoxRect(layout.context);
    if (widgetId == kBoxId) {
        layout.rect = box;
        return;
    }
    if (widgetId < kResumeId || widgetId > kQuitNoSaveId) return;
    Rect r{box.x, box.y + (static_cast<float>(kQuitNoSaveId - widgetId) + 0.5f) * kRowHeight,
           box.width, kRowHeight};
    m_buttons[widgetId - kResumeId].PlaceText(r, IsFocused(widgetId));
    layout.rect = r;
    if (widgetId == kQuitSaveId && !saving_allowed()) layout.saturation = 0.0f;
}

Rect PauseMenu::InterpolateRect(uint32_t widgetId, const Rect& a, const Rect& b, float t) {
    // The box and its buttons move as one panel. A panel that comes down drops with the bounce;
    // all else moves in a straight line.
    const bool panel = widgetId >= kBoxId && widgetId <= kQuitNoSaveId;
    if (!panel || !(a.y > b.y)) return LerpRect(a, b, t);
    const uint32_t frames = ShakeFrames();
    const float last = static_cast<float>(frames - 1);
    const float f = std::nearbyint(last * t); // the default rounding: to nearest, ties to even
    float lines = 0.0f;
    float before = 0.0f;
    for (const ShakeKey& key : kShakeKeys) {
        const float length = static_cast<float>(key.frames);
        if (f < before + length) {
            lines += (f - before) * key.offset;
            const float k = f / last;
            Rect r = LerpRect(a, b, k);
            r.y = a.y - lines * OffCanvasRise() / kPictureLines;
            return r;
        }
        lines += length * key.offset;
        before += length;
    }
    return b;
}
