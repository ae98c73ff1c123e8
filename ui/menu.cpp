#include <algorithm>
#include <atomic>
#include <bitset>

#include "platform/platform.h"
#include "ui/footer.h"
#include "ui/menu.h"
#include "ui/tween.h"
#include "ui/ui_testing.h"

float g_framePeriod = 1.0f / 60.0f;

namespace {

struct MenuTable {
    // Before the screens, so that it outlives them: the background screen refers to it.
    std::unique_ptr<Footer> footer;
    std::array<std::unique_ptr<Menu>, kMenuCount> menus;
    MenuId current = kNoMenu;
    MenuId previous = kNoMenu;
    Tween transition;
    Tween focusPulse;
};

MenuTable s_menuTable;
PointerRepeatStop s_pointerRepeatStop = nullptr;

// Mirrors read by the audio thread.
std::atomic<float> s_transitionProgress{1.0f};
std::atomic<MenuId> s_currentMirror{kNoMenu};

// Null for an id out of range and for an empty slot, so callers test the result.
Menu* MenuAt(MenuId id) {
    return id < kMenuCount ? s_menuTable.menus[id].get() : nullptr;
}

void PublishState() {
    // A finished transition is published as exactly 1, the value that IsInGame compares with.
    float p = s_menuTable.transition.IsFinished() ? 1.0f : s_menuTable.transition.Progress();
    s_transitionProgress.store(p, std::memory_order_relaxed);
    s_currentMirror.store(s_menuTable.current, std::memory_order_relaxed);
}

// The screen blended with the current one: the previous screen while a transition runs.
bool BlendSource(MenuId& source) {
    // With no previous screen the source is the current one, which gives false: there is nothing
    // to blend.
    source = s_menuTable.previous != kNoMenu ? s_menuTable.previous : s_menuTable.current;
    return source != s_menuTable.current && !s_menuTable.transition.IsFinished() &&
           MenuAt(source) != nullptr;
}

float BlendFactor() {
    return std::clamp(s_menuTable.transition.Progress(), 0.0f, 1.0f);
}

// Lays a widget of screen s out in both contexts and blends the two by the transition.
void BlendLayout(Menu* s, uint32_t widgetId, MenuId source, WidgetLayout& out, bool blendClips) {
    float t = BlendFactor();
    WidgetLayout a(source);
    WidgetLayout b(s_menuTable.current);
    s->LayoutWidget(widgetId, source, a);
    s->LayoutWidget(widgetId, s_menuTable.current, b);
    // What is not blended below comes from the current screen's context, including the clips when
    // blendClips is false. At t = 0.25, an x of 100 in the source and 200 in the current context
    // gives 125 unless the screen overrides the interpolation.
    out = b;
    out.rect = s->InterpolateRect(widgetId, a.rect, b.rect, t);
    if (blendClips) {
        out.clip = LerpRect(a.clip, b.clip, t);
        out.outerClip = LerpRect(a.outerClip, b.outerClip, t);
    }
    out.color = s->InterpolateColor(widgetId, a.color, b.color, t);
    out.opacity = s->InterpolateFloat(widgetId, a.opacity, b.opacity, t);
    out.saturation = s->InterpolateFloat(widgetId, a.saturation, b.saturation, t);
    out.lightness = s->InterpolateFloat(widgetId, a.lightness, b.lightness, t);
}

} // namespace

// ---- Menu base ----

bool Menu::OnPointer(Vec2, bool, bool, bool handled) {
    return handled;
}

bool Menu::OnAction(MenuAction, uint32_t, bool, bool handled) {
    return handled;
}

void Menu::Update(float dt) {
    for (uint32_t id : m_widgetIds) {
        if (Widget* w = GetWidget(id)) w->Update(dt);
    }
}

// By default a widget lies the same whichever screen is current; a screen whose widgets move in a
// transition overrides this to use the context id.
void Menu::LayoutWidget(uint32_t widgetId, MenuId, WidgetLayout& layout) {
    Layout(widgetId, layout);
}

float Menu::TransitionDuration(MenuId) {
    return 0.25f;
}

Rect Menu::InterpolateRect(uint32_t, const Rect& a, const Rect& b, float t) {
    return LerpRect(a, b, t);
}

Color Menu::InterpolateColor(uint32_t, const Color& a, const Color& b, float t) {
    return LerpColor(a, b, t);
}

float Menu::InterpolateFloat(uint32_t, float a, float b, float t) {
    return a + (b - a) * t;
}

void Menu::SetSelectBackHints(bool instant) {
    SetFooterHintKeys({7, 8, kNoText, kNoText}, instant);
}

void Menu::SetBackHints(bool instant) {
    // Key 8 keeps the slot it has in SetSelectBackHints, so the footer can hold it steady between
    // screens.
    SetFooterHintKeys({kNoText, 8, kNoText, kNoText}, instant);
}

Footer& MenuFooter() {
    if (!s_menuTable.footer) s_menuTable.footer = std::make_unique<Footer>(kFooterWidgetId);
    return *s_menuTable.footer;
}

void SetFooterHintKeys(const FooterHintKeys& keys, bool instant,
                       const FooterIconColumns& keyboardIcons) {
    MenuFooter().SetHints(keys, instant, keyboardIcons);
}

void SetPointerRepeatStop(PointerRepeatStop stop) {
    s_pointerRepeatStop = stop;
}

void StopPointerRepeat() {
    if (s_pointerRepeatStop) s_pointerRepeatStop();
}

// ---- menu manager ----

void InstallMenu(MenuId id, std::unique_ptr<Menu> menu) {
    // Installing into a used slot destroys the screen there without calling its OnLeave or
    // OnHidden.
    if (id < kMenuCount) s_menuTable.menus[id] = std::move(menu);
}

// The screens have to be installed first: SetMenu calls only screens already in the table, so a
// splash screen added later would miss its OnEnter and OnShown.
void StartMenus() {
    s_menuTable.focusPulse = Tween{};
    s_menuTable.focusPulse.looping = 1;
    s_menuTable.focusPulse.pingPong = 1;
    s_menuTable.focusPulse.Start(true, 0.25f);
    SetMenu(kSplashMenu, false);
}

void ShutdownMenus() {
    for (auto& m : s_menuTable.menus) {
        if (m) m->OnShutdown();
    }
}

void SetMenu(MenuId id, bool animate) {
    MenuTable& t = s_menuTable;
    if (animate) {
        // The screen being entered chooses the duration, knowing which one is left; this value
        // serves when there is no such screen.
        float d = 0.25f;
        if (id != kNoMenu) {
            if (Menu* next = MenuAt(id)) d = next->TransitionDuration(t.current);
        }
        if (t.transition.IsFinished()) {
            t.transition.Start(true, d);
        } else {
            // During a transition only a request back to the previous screen is taken (never
            // back into the game); it reverses the picture from where it is.
            if (id != t.previous || id == kGameMenu) return;
            // Progress is read before Start begins a new run. At 0.3 the screen being returned to
            // still has a weight of 0.7, so the reversed transition starts at 0.7 and nothing
            // jumps.
            float p = t.transition.Progress();
            t.transition.Start(true, d);
            t.transition.Seek(1.0f - p);
        }
    } else {
        // The switch is immediate, which is why OnShown is called below and does not wait for
        // UpdateMenus.
        t.transition.forward = 1;
        t.transition.duration = 0.0f;
        t.transition.elapsed = 0.0f;
    }
    // The table is changed and published before the screens are called, so that a hook asking for
    // the current screen gets the new one. The old screen leaves before the new one sets its hints
    // and enters.
    t.previous = t.current;
    t.current = id;
    PublishState();
    if (Menu* old = MenuAt(t.previous)) old->OnLeave();
    if (Menu* next = MenuAt(t.current)) {
        // The hints appear at once after the splash screen and fade in after others.
        next->SetFooterHints(t.previous == kSplashMenu);
        next->OnEnter();
        if (!animate) next->OnShown();
    }
}

float MenuTransitionProgress() {
    return s_transitionProgress.load(std::memory_order_relaxed);
}

bool UpdateMenus() {
    MenuTable& t = s_menuTable;
    float dt = g_framePeriod;
    if (!t.transition.IsFinished()) {
        t.transition.Update(dt);
        // Reached in the frame in which the transition ends. The state is published first, so that
        // the hooks already see a progress of 1, and the old screen is hidden before the new one
        // is shown.
        if (t.transition.IsFinished()) {
            PublishState();
            if (Menu* old = MenuAt(t.previous)) old->OnHidden();
            if (Menu* next = MenuAt(t.current)) next->OnShown();
        }
    }
    // Published again, since a hook above may have switched screens, and to pass on the progress
    // of a running transition.
    PublishState();
    t.focusPulse.Update(dt);
    UpdateFades(dt);
    // Updates all installed screens, not just the visible ones, so widgets of hidden screens keep
    // running.
    for (auto& m : t.menus) {
        if (m) m->Update(dt);
    }
    // True once no screen is current, as after SetMenu(kNoMenu).
    return t.current == kNoMenu;
}

void SendMenuAction(MenuAction action, bool pressed, uint32_t scanCode) {
    Menu* current = MenuAt(s_menuTable.current);
    if (s_menuTable.current == kNoMenu) return;
    bool handled = current ? current->OnAction(action, scanCode, pressed, false) : false;
    // The background gets the action even when the current screen has handled it; the flag lets it
    // tell the two cases apart.
    if (Menu* background = MenuAt(kBackgroundMenu)) {
        background->OnAction(action, scanCode, pressed, handled);
    }
}

void SendMenuPointer(Vec2 point, bool isButtonEvent, bool buttonDown) {
    Menu* current = MenuAt(s_menuTable.current);
    if (s_menuTable.current == kNoMenu) return;
    bool handled = current ? current->OnPointer(point, isButtonEvent, buttonDown, false) : false;
    if (Menu* background = MenuAt(kBackgroundMenu)) {
        background->OnPointer(point, isButtonEvent, buttonDown, handled);
    }
}

void LayoutMenuWidget(MenuId menuId, uint32_t widgetId, WidgetLayout& out) {
    Menu* menu = MenuAt(menuId);
    // Without such a screen, out keeps the values that the caller gave it.
    if (!menu) return;
    MenuId source;
    if (BlendSource(source)) {
        // The clips stay those of the current context here, while DrawMenus blends them too.
        BlendLayout(menu, widgetId, source, out, false);
    } else {
        menu->LayoutWidget(widgetId, s_menuTable.current, out);
    }
}

uint32_t HitTestWidgets(Menu* menu, const std::vector<uint32_t>& ids, Vec2 point, uint32_t& part) {
    if (!menu) return kNoWidget;
    // The first id in the list wins where widgets overlap, so the caller's order sets the
    // priority. The layout is the blended one, so that a widget is hit where it stands during a
    // transition.
    for (uint32_t id : ids) {
        WidgetLayout layout(menu->GetId());
        LayoutMenuWidget(menu->GetId(), id, layout);
        const Rect& r = layout.rect;
        // The left and lower bounds belong to the rectangle, the others do not: x = 100 with a
        // width of 50 takes 100 but not 150, so neighbours never share an edge.
        if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.width &&
            point.y < r.y + r.height) {
            Widget* w = menu->GetWidget(id);
            if (w && w->HitTest(point, r, part)) return id;
        }
    }
    return kNoWidget;
}

void DrawMenus() {
    MenuTable& t = s_menuTable;
    if (t.current == kNoMenu) return;
    Menu* current = MenuAt(t.current);
    MenuId source;
    bool blend = BlendSource(source);

    struct Entry {
        Menu* screen;
        uint32_t id;
    };
    // Reused from frame to frame: drawing allocates nothing once it has grown.
    static std::vector<Entry> list;
    list.clear();
    Menu* background = MenuAt(kBackgroundMenu);
    // The list is drawn from first to last: the background's widget 1 lies beneath everything,
    // then come the previous screen's widgets, the current screen's, and the background's widget 2
    // on top.
    if (background) list.push_back({background, 1});
    std::bitset<kMaxWidgetId> inCurrent;
    if (current) {
        for (uint32_t id : current->WidgetIds()) {
            if (id < kMaxWidgetId) inCurrent.set(id);
        }
    }
    // An id that both screens list is drawn once, by the current screen, and BlendLayout moves it
    // between its two layouts. With 5 and 6 before and 6 and 7 now, the previous screen draws 5
    // and the current one 6 and 7.
    if (blend) {
        Menu* prev = MenuAt(source);
        for (uint32_t id : prev->WidgetIds()) {
            if (id < kMaxWidgetId && !inCurrent.test(id)) list.push_back({prev, id});
        }
    }
    if (current) {
        for (uint32_t id : current->WidgetIds()) {
            if (id < kMaxWidgetId) list.push_back({current, id});
        }
    }
    if (background) list.push_back({background, 2});

    for (const Entry& e : list) {
        // The layout is made afresh for each widget, so nothing carries over from the one before.
        WidgetLayout r(t.current);
        if (blend) {
            BlendLayout(e.screen, e.id, source, r, true);
        } else {
            e.screen->LayoutWidget(e.id, t.current, r);
        }
        // Stand-in screens have no widgets; a real screen resolves every listed id.
        if (Widget* w = e.screen->GetWidget(e.id)) w->Draw(r, true);
    }
}

// Reads only the atomics, so the audio thread can ask too; it stays false until the transition
// into the game has ended.
bool IsInGame() {
    return s_currentMirror.load(std::memory_order_relaxed) == kGameMenu &&
           MenuTransitionProgress() == 1.0f;
}

MenuId CurrentMenuId() {
    return s_currentMirror.load(std::memory_order_relaxed);
}
MenuId PreviousMenuId() {
    // Reads the table itself, which has no atomic copy of this value, so it belongs on the thread
    // that runs the menus.
    return s_menuTable.previous;
}
Menu* GetMenu(MenuId id) {
    return MenuAt(id);
}
bool MenuTransitionRunning() {
    return !s_menuTable.transition.IsFinished();
}

float FocusPulse() {
    // Clamped so that it can serve directly as an opacity factor.
    return std::clamp(s_menuTable.focusPulse.Progress(), 0.0f, 1.0f);
}

bool IsWidgetFocused(uint32_t widgetId) {
    Menu* current = MenuAt(s_menuTable.current);
    return current && current->IsFocused(widgetId);
}

void ResetMenusForTest() {
    s_menuTable.menus = {};
    s_menuTable.current = kNoMenu;
    s_menuTable.previous = kNoMenu;
    s_menuTable.transition = Tween{};
    s_menuTable.focusPulse = Tween{};
    s_menuTable.footer.reset();
    PublishState();
}
