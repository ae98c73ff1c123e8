#pragma once

// The museum screen: one panel with a row of sections per game (the interview video, the
// gallery, the two manuals, the animation sheets), a section selector with the section titles,
// and a full-screen view for pictures.

#include <array>
#include <memory>

#include "screens/screens.h"
#include "screens/video_widget.h"

constexpr uint32_t kMuseumPanel = 137;
constexpr uint32_t kMuseumSelector = 138;
constexpr uint32_t kMuseumTitles = 139;
constexpr uint32_t kMuseumBackdrop = 140;
constexpr uint32_t kMuseumFirstStrip = 142; // 142 to 147: the picture strips
constexpr uint32_t kMuseumLastWidget = 147;

class MuseumMenu final : public Menu {
public:
    MuseumMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;
    void OnShutdown() override;

    // The blend towards the full-screen view: the tween's progress while it runs, else 1 or 0.
    float FullScreenFactor() const;

    uint32_t SectionCount() const;
    // The section of the current game shown last.
    uint32_t Section() const { return m_remembered[CurrentGame()]; }
    uint32_t PendingDirection() const { return m_pendingDirection; }
    bool FullScreen() const { return m_fullScreen; }
    Video& GetVideo() { return *m_video; }
    // The widget showing a section of the current game (141 to 147).
    uint32_t SectionWidget(uint32_t section) const { return kVideoWidget + section + m_offset; }
    // The picture strip of a section; null for the video.
    Images* Strip(uint32_t section);

private:
    // Makes a section current: remembered, the lock-out against the same direction started,
    // the panel's scroll bar tied to the section's pages.
    void ChangeSection(uint32_t section, uint32_t direction);
    // Steps the selector (part 2 left, 3 right) and changes the section when it moved.
    void StepSection(uint32_t part, MenuAction direction);
    bool AllowsFullScreen(uint32_t section) const;
    void SetFullScreen(bool on);
    void Leave();

    std::unique_ptr<ListBox> m_panel;
    std::unique_ptr<Arrows> m_selector;
    std::unique_ptr<Columns> m_titles;
    std::unique_ptr<FillWidget> m_backdrop;
    std::unique_ptr<Video> m_video;
    std::array<std::unique_ptr<Images>, 6> m_strips;

    uint32_t m_offset = 0; // 0 for the first game, 1 for the second
    bool m_fullScreen = false;
    bool m_hadVideo = false; // the video's file was open at the last update
    Tween m_fullScreenTween;
    Tween m_sectionTween;
    uint32_t m_pendingDirection = 0;
    std::array<uint32_t, 2> m_remembered{};
};
