#pragma once

// UI framework: the menu manager with its fixed screen table, the Menu and Widget base classes,
// widget layouts, tweens and the two screen fades.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "store/store.h"

// Single-precision epsilon; every "has this animation finished" test compares against it.
constexpr float kEpsilon = 1.1920929e-7f;

// ---- tweens, page slides and fades ----

struct Tween {
    uint8_t forward = 0;  // progress is elapsed/duration when set, 1 - that when clear
    uint8_t looping = 0;  // never finishes; wraps or bounces at its ends
    uint8_t pingPong = 0; // with looping: bounce instead of wrapping
    int32_t step = +1;    // sign with which time is added to elapsed
    float duration = 0.0f;
    float elapsed = 0.0f;

    void Start(bool forward, float duration);
    [[nodiscard]] bool IsFinished() const;
    [[nodiscard]] float Progress() const;
    void Update(float dt);
    void Seek(float fraction);
};

constexpr uint32_t kSlideRest = 0;
constexpr uint32_t kSlideLower = 2;  // towards a lower index (to the left)
constexpr uint32_t kSlideHigher = 3; // towards a higher index (to the right)

struct PageSlide {
    uint32_t current = 0; // the page sliding out; equal to target at rest
    uint32_t target = 0;  // the page sliding in
    uint32_t direction = kSlideRest;
    float duration = 0.0f;
    // At rest from the start, as after a jump, so that the first slide runs its whole duration.
    Tween tween{.forward = 1};

    void Set(uint32_t index, uint32_t direction);
    void Update(float dt);
    // -1..1 offset of a page in widths of the area; -1 for pages not involved.
    [[nodiscard]] float Offset(uint32_t page) const;
};

// Fade A is the opacity of the whole picture, fade B its saturation.
void FadeStartA(float target, float duration);
float FadeValueA();
void FadeStartB(float target, float duration);
float FadeValueB();
// Advances both fades (called by UpdateMenus).
void UpdateFades(float dt);

// ---- widgets ----

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

using WidgetKind = int32_t;
constexpr WidgetKind kWidgetSelector = 0;
constexpr WidgetKind kWidgetButton = 1;
constexpr WidgetKind kWidgetBox = 2;
constexpr WidgetKind kWidgetImage = 3;
constexpr WidgetKind kWidgetOther = -1;

// Widget ids are unique across all screens and stay below this bound.
constexpr uint32_t kMaxWidgetId = 153;

using MenuId = uint32_t;

// The per-draw record a screen fills for one of its widgets.
struct WidgetLayout {
    MenuId context; // the screen being composed
    Rect rect{};
    Rect clip;      // inner soft-clip bounds
    Rect outerClip; // outer soft-clip bounds
    Color color;
    float opacity;
    float saturation;
    float lightness = 1.0f;

    // Defaults: the renderer's picture band and outer rectangle as clips, opacity fade A,
    // saturation fade B.
    explicit WidgetLayout(MenuId context);
};

class Widget {
public:
    Widget(uint32_t id, WidgetKind kind) : id(id), kind(kind) {}
    virtual ~Widget() = default;

    /** Whether a point inside the laid-out rect hits the widget; part names the piece hit. */
    virtual bool HitTest(Vec2 point, const Rect& rect, uint32_t& part);
    /** The texture the widget shows, if any. */
    virtual Texture* GetTexture() { return nullptr; }
    /** Replaces the texture the widget shows. */
    virtual void SetTexture(Texture*) {}
    /** The text object the widget draws, if any. */
    virtual TextObject* GetTextObject() { return nullptr; }
    /** Per-frame step. */
    virtual void Update(float) {}
    /** Draws the widget as laid out; primary is false when drawn as part of another widget. */
    virtual void Draw(const WidgetLayout& layout, bool primary) = 0;

    const uint32_t id;
    const WidgetKind kind;
};

// The colour t of the way from a to b, each channel in a straight line.
Color LerpColor(const Color& a, const Color& b, float t);

// Changes r, g, b through full-range BT.601 luma and chroma; alpha is untouched.
void AdjustSaturation(Color& color, float saturation, float lightness);

// The constants of one "image" draw.
struct ImageLook {
    float opacity = 1.0f;
    float saturation = 1.0f;
    float lightness = 1.0f;
    bool setLightness = true; // false keeps the value the program holds from the draw before
    Color color;
    const WidgetLayout* clips = nullptr; // the layout's soft clip; null keeps the program's default
};

// Draws the source rectangle (texels, rows from the first stored row) of a texture into a canvas
// quad through "image"; nothing for a texture that cannot be drawn.
void DrawImage(Texture* texture, const Rect& source, const Rect& quad, const ImageLook& look);

// Progress 0..1 of the focus pulse (a 0.25 s ping-pong).
float FocusPulse();
// Scale of a focused text-bearing widget's rectangle about its centre: 1.05 - 0.1 * pulse.
Rect PulseRect(const Rect& rect, float pulse);
// Whether the current screen has this widget focused.
bool IsWidgetFocused(uint32_t widgetId);

// The smaller of the renderer's two scale factors (window pixels per canvas unit); 1 without one.
float RendererScale();
// The renderer's canvas geometry, or that of a window of the canvas size when there is none.
const Renderer& CanvasGeometry();

// ---- menus ----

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

constexpr uint32_t kNoWidget = ~0u;
constexpr uint32_t kNoText = ~0u;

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

// The footer's hints: four text keys (Select, Back, and two more), 0 or kNoText for none.
using FooterHintKeys = std::array<uint32_t, 4>;
class Footer;
// The bar of button hints under every screen. The menu manager keeps it (from the first call on);
// the background screen lays it out and draws it.
Footer& MenuFooter();
// Shows a screen's hints in the footer, cross-faded unless instant.
void SetFooterHintKeys(const FooterHintKeys& keys, bool instant);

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

// Test support: empties the table.
void ResetMenusForTest();

// ---- the widget library ----

#include "ui/achievements_list.h"
#include "ui/arrows.h"
#include "ui/background.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/columns.h"
#include "ui/fill_widget.h"
#include "ui/footer.h"
#include "ui/gradient_widget.h"
#include "ui/image.h"
#include "ui/joystick_image.h"
#include "ui/joystick_text.h"
#include "ui/rectangle_widget.h"
#include "ui/text.h"
