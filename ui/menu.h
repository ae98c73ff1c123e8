#pragma once

// Screens and the menu manager: the Menu base class, the fixed screen table, transitions between
// screens, the footer's hints and the routing of actions and pointer events to the current screen.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/footer.h"
#include "ui/widget.h"

constexpr MenuId kNoMenu = ~0u;
constexpr MenuId kMenuCount = 19;
constexpr MenuId kBackgroundMenu = 0;
constexpr MenuId kSplashMenu = 1;
constexpr MenuId kGameSelectMenu = 2;
constexpr MenuId kGameOptionsMenu = 3;
constexpr MenuId kGamePasswordMenu = 4;
constexpr MenuId kJoystickMenu = 5;
constexpr MenuId kAchievementsMenu = 6;
constexpr MenuId kLeaderboardMenu = 7;
constexpr MenuId kMuseumMenu = 8;
constexpr MenuId kOptionsMenu = 9;
constexpr MenuId kGameMenu = 10;
constexpr MenuId kSettingsMenu = 12;
constexpr MenuId kKeyboardMenu = 13;
constexpr MenuId kCreditsMenu = 15;
constexpr MenuId kQuitMenu = 16;
constexpr MenuId kPauseMenu = 17;

class Menu {
public:
    explicit Menu(MenuId id) : m_id(id) {}
    virtual ~Menu() = default;

    /** Pointer move (isButtonEvent false) or left-button press/release, in canvas units. */
    virtual bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled);
    /** A menu action; scanCode carries the extended bit, 0 from controllers. */
    virtual bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled);
    /** Per-frame step; the base updates every widget of the widget-id list. */
    virtual void Update(float dt);
    /** The screen has just become current. */
    virtual void OnEnter() {}
    /** The transition that made the screen current has ended. */
    virtual void OnShown() {}
    /** The screen has just stopped being current. */
    virtual void OnLeave() {}
    /** The transition away from the screen has ended. */
    virtual void OnHidden() {}
    /** The program is ending: stops what the screen runs beside the frame loop. */
    virtual void OnShutdown() {}
    /** Fills the layout of one of this screen's widgets. */
    virtual void Layout(uint32_t widgetId, WidgetLayout& layout) = 0;
    /** Lays a widget out for a context screen; the base calls Layout. */
    virtual void LayoutWidget(uint32_t widgetId, MenuId context, WidgetLayout& layout);
    /** The widget with this id, or null. */
    virtual Widget* GetWidget(uint32_t widgetId) = 0;
    /** Whether the widget has the focus. */
    virtual bool IsFocused(uint32_t widgetId) { return widgetId == m_focus; }
    /** The focused widget id, kNoWidget for none. */
    virtual uint32_t GetFocus() { return m_focus; }
    /** Moves the focus. */
    virtual void SetFocus(uint32_t widgetId) { m_focus = widgetId; }
    /** Puts this screen's hints into the footer. */
    virtual void SetFooterHints(bool instant) = 0;
    /** Seconds of the transition into this screen from another. */
    virtual float TransitionDuration(MenuId from);
    /** Blend of two layout rectangles during a transition. */
    virtual Rect InterpolateRect(uint32_t widgetId, const Rect& a, const Rect& b, float t);
    /** Blend of two layout colours during a transition. */
    virtual Color InterpolateColor(uint32_t widgetId, const Color& a, const Color& b, float t);
    /** Blend of opacity, saturation or lightness during a transition. */
    virtual float InterpolateFloat(uint32_t widgetId, float a, float b, float t);

    // Footer hints {Select, Back} and {none, Back}.
    void SetSelectBackHints(bool instant);
    void SetBackHints(bool instant);

    [[nodiscard]] MenuId GetId() const { return m_id; }
    [[nodiscard]] const std::vector<uint32_t>& WidgetIds() const { return m_widgetIds; }

protected:
    uint32_t m_focus = kNoWidget;
    MenuId m_id;
    std::vector<uint32_t> m_widgetIds;
};

// The bar of button hints under every screen. The menu manager keeps it (from the first call on);
// the background screen lays it out and draws it.
Footer& MenuFooter();
// Shows a screen's hints in the footer, cross-faded unless instant.
void SetFooterHintKeys(const FooterHintKeys& keys, bool instant,
                       const FooterIconColumns& keyboardIcons = kSlotIconColumns);

// The held-button repeat of the pointer belongs to the shell; it installs what stops it.
using PointerRepeatStop = void (*)();
void SetPointerRepeatStop(PointerRepeatStop stop);
// Stops a running held-button repeat (a held click then acts once).
void StopPointerRepeat();

// Seconds per displayed frame; set by the frame loop, used as every screen's time step.
extern float g_framePeriod;

// The screens are built above this layer (CreateMenus of screens/), each put into its slot
// here; StartMenus then starts the focus pulse and shows the splash screen without a transition.
void InstallMenu(MenuId id, std::unique_ptr<Menu> menu);
void StartMenus();
// At exit, before the audio output closes: every screen stops what it runs beside the frame loop
// (the museum video's decode thread and its sound); the screens stay.
void ShutdownMenus();
void SetMenu(MenuId id, bool animate);
// Progress of the running transition, 1.0 when none runs. Safe to call from the audio thread.
float MenuTransitionProgress();
// Once per frame; true when the program is to end (no screen current).
bool UpdateMenus();
void SendMenuAction(MenuAction action, bool pressed, uint32_t scanCode);
// Pointer event to the current screen, then the background screen.
void SendMenuPointer(Vec2 point, bool isButtonEvent, bool buttonDown);
void LayoutMenuWidget(MenuId menuId, uint32_t widgetId, WidgetLayout& out);
uint32_t HitTestWidgets(Menu* menu, const std::vector<uint32_t>& ids, Vec2 point, uint32_t& part);
void DrawMenus();

// The in-game screen is current and its transition has completed.
bool IsInGame();

// The current screen; safe to call from the audio thread.
MenuId CurrentMenuId();
MenuId PreviousMenuId();
Menu* GetMenu(MenuId id);
// Whether a transition is running.
bool MenuTransitionRunning();

// Placement of the screens' panels: a rectangle of this size centred in the safe area, and the
// distance that moves a rectangle up (or down) or right past everything visible, so that the
// blend of two contexts slides it in and out.
Rect CentredInSafeArea(float width, float height);
float OffCanvasRise();  // outer height - (canvas y - outer y)
float OffCanvasShift(); // outer width - (canvas x - outer x)
