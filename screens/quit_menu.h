#pragma once

// Screen 16: the dialog that asks whether to quit. The screens behind it turn grey; "No" goes
// back to game select, "Yes" fades the sound out over 2 s and the picture over 1.5 s and then
// ends the program.

#include <memory>

#include "ui/ui.h"

class QuitMenu final : public Menu {
public:
    QuitMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override { SetSelectBackHints(instant); }

    // Whether "Yes" was chosen.
    bool Exiting() const { return m_exit.forward != 0; }

private:
    void StartExit();

    // Idle (never started) until "Yes"; then 2 s to the end of the program.
    Tween m_exit;
    float m_volumeAtExit = 1.0f;
    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Paragraph> m_question;
    std::unique_ptr<Button> m_no;
    std::unique_ptr<Button> m_yes;
};
