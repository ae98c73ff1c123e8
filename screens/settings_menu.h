#pragma once

// Screen 12: three rows, each a selector under a title: the volume in 33 steps with its bar, the
// screen mode (following the real full-screen state) and the language. Changes apply at once;
// leaving writes the settings file when the volume or the language changed. Back returns to the
// screen that opened it (the options or the pause screen).

#include <memory>

#include "ui/ui.h"

class SettingsMenu final : public Menu {
public:
    SettingsMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    MenuId Origin() const { return m_origin; }
    // Whether the volume or the language changed since the screen was entered.
    bool Changed() const { return m_changed; }

private:
    void ApplyVolume(int32_t index);
    void ApplyScreenMode(int32_t index);
    void ApplyLanguage(int32_t index);
    // The volume step of a press on the bar at canvas x; false outside the bar's span.
    bool VolumeFromBar(float x, int32_t& index);
    void BackToOrigin();

    MenuId m_origin = kNoMenu;
    bool m_changed = false;
    std::unique_ptr<Box> m_frame;
    std::unique_ptr<Title> m_volumeTitle;
    std::unique_ptr<Arrows> m_volume;
    std::unique_ptr<Volume> m_bar;
    std::unique_ptr<Title> m_screenTitle;
    std::unique_ptr<Arrows> m_screen;
    std::unique_ptr<Title> m_languageTitle;
    std::unique_ptr<Arrows> m_language;
};
