#include "screens/quit_menu.h"

#include <algorithm>

#include "audio/audio.h"

namespace {

constexpr uint32_t kFrame = 79, kQuestion = 80, kNo = 81, kYes = 82;
constexpr float kDialogWidth = 1280.0f, kDialogHeight = 360.0f;
constexpr float kExitSeconds = 2.0f;

// The dialog's frame, cut at other corners than the screens' panels.
const BoxCorners kDialogCorners = {{{24.0f, 8.0f},
                                    {0.0f, 0.0f},
                                    {0.0f, 8.0f},
                                    {12.0f, 24.0f},
                                    {28.0f, 16.0f},
                                    {16.0f, 16.0f},
                                    {24.0f, 24.0f},
                                    {16.0f, 32.0f}}};

const std::vector<uint32_t> kHitOrder = {kNo, kYes, kFrame};

void BackToGameSelect() {
    SetMenu(kGameSelectMenu, true);
}

} // namespace

QuitMenu::QuitMenu() : Menu(kQuitMenu) {
    m_widgetIds = {kFrame, kQuestion, kNo, kYes};
    m_frame = std::make_unique<Box>(kFrame, kDialogCorners, kNoText, 0);
    m_question = std::make_unique<Paragraph>(kQuestion, 13);
    m_question->GetTextObject()->horizontalAlign = 1;
    m_no = std::make_unique<Button>(kNo, 14);
    m_yes = std::make_unique<Button>(kYes, 15);
    m_focus = kNo;
}

Widget* QuitMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kFrame: return m_frame.get();
    case kQuestion: return m_question.get();
    case kNo: return m_no.get();
    case kYes: return m_yes.get();
    default: return nullptr;
    }
}

void QuitMenu::OnEnter() {
    FadeStartB(0.0f, 0.5f);
    m_focus = kNo;
}

void QuitMenu::OnLeave() {
    FadeStartB(1.0f, 0.25f);
}

void QuitMenu::StartExit() {
    m_volumeAtExit = g_masterVolume;
    m_exit.Start(true, kExitSeconds);
    FadeStartA(0.0f, 1.5f);
}

bool QuitMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed || Exiting()) return handled;
    switch (action) {
    case kActionLeft:
        if (m_focus != kYes) return false;
        m_focus = kNo;
        return true;
    case kActionRight:
        if (m_focus != kNo) return false;
        m_focus = kYes;
        return true;
    case kActionConfirm:
        if (m_focus == kYes) {
            StartExit();
        } else {
            BackToGameSelect();
        }
        return true;
    case kActionBack: BackToGameSelect(); return true;
    default: return false;
    }
}

bool QuitMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kNoWidget) {
        BackToGameSelect(); // a press beside the dialog is "No"
    } else if (hit == kFrame) {
        // The frame around the buttons takes the press and does nothing.
    } else if (hit != m_focus) {
        m_focus = hit;
    } else if (hit == kYes) {
        StartExit();
    } else {
        BackToGameSelect();
    }
    return true;
}

void QuitMenu::Update(float dt) {
    Menu::Update(dt);
    m_exit.Update(dt);
    // Test "started", not only "finished": an idle tween counts as finished, and this runs
    // every frame from start-up.
    if (!Exiting()) return;
    AudioSetMasterVolume((1.0f - m_exit.Progress()) * m_volumeAtExit);
    // Asked again until taken: a transition started by a click during the exit drops the
    // request while it runs.
    if (m_exit.IsFinished() && CurrentMenuId() != kNoMenu) SetMenu(kNoMenu, true);
}

void QuitMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    Rect dialog = CentredInSafeArea(kDialogWidth, kDialogHeight);
    // Above the visible area in other screens' contexts: it drops in and rises out.
    if (layout.context != kQuitMenu) dialog.y += OffCanvasRise();
    switch (widgetId) {
    case kFrame: layout.rect = dialog; break;
    case kQuestion:
        layout.rect = {dialog.x + 64.0f, dialog.y + 192.0f, kDialogWidth - 128.0f,
                       kDialogHeight - 288.0f};
        break;
    case kNo:
    case kYes: {
        layout.rect = {dialog.x + (widgetId == kNo ? 64.0f : 704.0f), dialog.y + 64.0f,
                       0.4f * kDialogWidth, 96.0f};
        Button& button = widgetId == kNo ? *m_no : *m_yes;
        button.PlaceText(layout.rect, IsFocused(widgetId));
        break;
    }
    default: break;
    }
    layout.saturation = 1.0f; // the dialog keeps its colours while the screens behind it grey
}
