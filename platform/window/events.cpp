#include <SDL.h>

#include <csignal>
#include <cstring>

#include "platform/window/hang_up.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"

namespace {

// Each row ties one physical key to its codes. Left and right modifiers share a virtual key, so
// only the scan code tells them apart: both Ctrl keys are 17, with 0x1D and E | 0x1D.
struct KeyRow {
    uint16_t usage;     // USB usage id (SDL scan code)
    uint16_t scanCode;  // set 1, kExtendedKey for E0 keys
    uint8_t virtualKey; // Windows virtual-key code
};

// Short name that keeps the table's columns narrow.
constexpr uint16_t E = kExtendedKey;

// A standard 105-key keyboard, F13-F24 included. Letters here are by position; the layout's
// letter wins in TranslateKey.
// clang-format off
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 0x1E, 'A'}, {SDL_SCANCODE_B, 0x30, 'B'}, {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_D, 0x20, 'D'}, {SDL_SCANCODE_E, 0x12, 'E'}, {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'}, {SDL_SCANCODE_H, 0x23, 'H'}, {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_J, 0x24, 'J'}, {SDL_SCANCODE_K, 0x25, 'K'}, {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_M, 0x32, 'M'}, {SDL_SCANCODE_N, 0x31, 'N'}, {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'}, {SDL_SCANCODE_Q, 0x10, 'Q'}, {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_S, 0x1F, 'S'}, {SDL_SCANCODE_T, 0x14, 'T'}, {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_V, 0x2F, 'V'}, {SDL_SCANCODE_W, 0x11, 'W'}, {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_Y, 0x15, 'Y'}, {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_1, 0x02, '1'}, {SDL_SCANCODE_2, 0x03, '2'}, {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'}, {SDL_SCANCODE_5, 0x06, '5'}, {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'}, {SDL_SCANCODE_8, 0x09, '8'}, {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, 13}, {SDL_SCANCODE_ESCAPE, 0x01, 27},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8}, {SDL_SCANCODE_TAB, 0x0F, 9}, {SDL_SCANCODE_SPACE, 0x39, 32},
    {SDL_SCANCODE_MINUS, 0x0C, 189}, {SDL_SCANCODE_EQUALS, 0x0D, 187},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 219}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 221},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 220}, {SDL_SCANCODE_SEMICOLON, 0x27, 186},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 222}, {SDL_SCANCODE_GRAVE, 0x29, 192},
    {SDL_SCANCODE_COMMA, 0x33, 188}, {SDL_SCANCODE_PERIOD, 0x34, 190},
    {SDL_SCANCODE_SLASH, 0x35, 191}, {SDL_SCANCODE_CAPSLOCK, 0x3A, 20},
    {SDL_SCANCODE_F1, 0x3B, 112}, {SDL_SCANCODE_F2, 0x3C, 113}, {SDL_SCANCODE_F3, 0x3D, 114},
    {SDL_SCANCODE_F4, 0x3E, 115}, {SDL_SCANCODE_F5, 0x3F, 116}, {SDL_SCANCODE_F6, 0x40, 117},
    {SDL_SCANCODE_F7, 0x41, 118}, {SDL_SCANCODE_F8, 0x42, 119}, {SDL_SCANCODE_F9, 0x43, 120},
    {SDL_SCANCODE_F10, 0x44, 121}, {SDL_SCANCODE_F11, 0x57, 122}, {SDL_SCANCODE_F12, 0x58, 123},
    {SDL_SCANCODE_PRINTSCREEN, E | 0x37, 44}, {SDL_SCANCODE_SCROLLLOCK, 0x46, 145},
    {SDL_SCANCODE_PAUSE, 0x45, 19},
    {SDL_SCANCODE_INSERT, E | 0x52, 45}, {SDL_SCANCODE_HOME, E | 0x47, 36},
    {SDL_SCANCODE_PAGEUP, E | 0x49, 33}, {SDL_SCANCODE_DELETE, E | 0x53, 46},
    {SDL_SCANCODE_END, E | 0x4F, 35}, {SDL_SCANCODE_PAGEDOWN, E | 0x51, 34},
    {SDL_SCANCODE_RIGHT, E | 0x4D, 39}, {SDL_SCANCODE_LEFT, E | 0x4B, 37},
    {SDL_SCANCODE_DOWN, E | 0x50, 40}, {SDL_SCANCODE_UP, E | 0x48, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, E | 0x45, 144},
    {SDL_SCANCODE_KP_DIVIDE, E | 0x35, 111}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, 106},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 109}, {SDL_SCANCODE_KP_PLUS, 0x4E, 107},
    {SDL_SCANCODE_KP_ENTER, E | 0x1C, 13},
    {SDL_SCANCODE_KP_1, 0x4F, 97}, {SDL_SCANCODE_KP_2, 0x50, 98}, {SDL_SCANCODE_KP_3, 0x51, 99},
    {SDL_SCANCODE_KP_4, 0x4B, 100}, {SDL_SCANCODE_KP_5, 0x4C, 101}, {SDL_SCANCODE_KP_6, 0x4D, 102},
    {SDL_SCANCODE_KP_7, 0x47, 103}, {SDL_SCANCODE_KP_8, 0x48, 104}, {SDL_SCANCODE_KP_9, 0x49, 105},
    {SDL_SCANCODE_KP_0, 0x52, 96}, {SDL_SCANCODE_KP_PERIOD, 0x53, 110},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 226}, {SDL_SCANCODE_APPLICATION, E | 0x5D, 93},
    {SDL_SCANCODE_F13, 0x64, 124}, {SDL_SCANCODE_F14, 0x65, 125}, {SDL_SCANCODE_F15, 0x66, 126},
    {SDL_SCANCODE_F16, 0x67, 127}, {SDL_SCANCODE_F17, 0x68, 128}, {SDL_SCANCODE_F18, 0x69, 129},
    {SDL_SCANCODE_F19, 0x6A, 130}, {SDL_SCANCODE_F20, 0x6B, 131}, {SDL_SCANCODE_F21, 0x6C, 132},
    {SDL_SCANCODE_F22, 0x6D, 133}, {SDL_SCANCODE_F23, 0x6E, 134}, {SDL_SCANCODE_F24, 0x76, 135},
    {SDL_SCANCODE_LCTRL, 0x1D, 17}, {SDL_SCANCODE_LSHIFT, 0x2A, 16}, {SDL_SCANCODE_LALT, 0x38, 18},
    {SDL_SCANCODE_LGUI, E | 0x5B, 91}, {SDL_SCANCODE_RCTRL, E | 0x1D, 17},
    {SDL_SCANCODE_RSHIFT, 0x36, 16}, {SDL_SCANCODE_RALT, E | 0x38, 18},
    {SDL_SCANCODE_RGUI, E | 0x5C, 92},
};
// clang-format on

const KeyRow* FindUsage(uint32_t usage) {
    // A key outside the table gives null, and its events are dropped.
    for (const KeyRow& row : kKeys) {
        if (row.usage == usage) return &row;
    }
    return nullptr;
}

// These keys count as system keys on their own, whatever modifiers are held. The test uses
// positions, so the layout has no say in it.
bool IsAltOrF10(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT ||
           key.scancode == SDL_SCANCODE_F10;
}

bool IsSystemKey(const SDL_Keysym& key) {
    if (IsAltOrF10(key)) return true;
    // Alt held without Ctrl (Ctrl+Alt is AltGr on many layouts and types characters).
    return (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_CTRL) == 0;
}

// Alt with either Enter key, not repeated while held.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    // Without the repeat test, holding the keys down would flip the mode over and over.
    return key.repeat == 0 && IsSystemKey(key.keysym) &&
           (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER);
}

// Drawable pixels per window coordinate.
void PixelScale(const Window& window, float& sx, float& sy) {
    // Set first, so a window or drawable reporting a zero size keeps a scale of 1 and the division
    // below is skipped. A 1280-wide window with a 2560-wide drawable gives 2, and mouse x 100
    // becomes pixel 200.
    sx = sy = 1.0f;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window.Handle(), &ww, &wh);
    SDL_GL_GetDrawableSize(window.Handle(), &dw, &dh);
    if (ww > 0 && wh > 0 && dw > 0 && dh > 0) {
        sx = float(dw) / float(ww);
        sy = float(dh) / float(wh);
    }
}

// True means out holds an event to deliver. On false the SDL event is used up and out is left in
// its default state.
bool Translate(Window& window, const SDL_Event& e, WindowEvent& out) {
    out = WindowEvent{};
    switch (e.type) {
    case SDL_QUIT: out.type = WindowEventType::Close; return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Alt+Enter switches between full screen and a window, as the desktop's swap chain
        // does; it never reaches the screens as Enter.
        if (e.type == SDL_KEYDOWN && IsFullScreenToggle(e.key)) {
            window.SetFullScreen(!window.IsFullScreen());
            return false;
        }
        // A release still arrives with Alt held, so that no key stays down.
        if (e.type == SDL_KEYDOWN ? IsSystemKey(e.key.keysym) : IsAltOrF10(e.key.keysym)) {
            return false;
        }
        uint32_t vk = 0, scan = 0;
        if (!TranslateKey(uint32_t(e.key.keysym.scancode), uint32_t(e.key.keysym.sym), vk, scan)) {
            return false;
        }
        out.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        out.virtualKey = vk;
        out.scanCode = scan;
        out.repeat = e.key.repeat != 0;
        return true;
    }
    case SDL_MOUSEMOTION: {
        // SDL also reports touches as mouse events under this id; those are ignored here and for
        // buttons.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        float sx, sy;
        PixelScale(window, sx, sy);
        out.type = WindowEventType::MouseMove;
        out.x = int32_t(float(e.motion.x) * sx);
        out.y = int32_t(float(e.motion.y) * sy);
        // Motion events carry the state of all buttons, so a drag is seen without remembering the
        // press.
        out.leftDown = (e.motion.state & SDL_BUTTON_LMASK) != 0;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        float sx, sy;
        PixelScale(window, sx, sy);
        out.type =
            e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::ButtonDown : WindowEventType::ButtonUp;
        out.x = int32_t(float(e.button.x) * sx);
        out.y = int32_t(float(e.button.y) * sy);
        // Button events carry no such mask, so the state follows from the event's type.
        out.leftDown = e.type == SDL_MOUSEBUTTONDOWN;
        return true;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.type = WindowEventType::Close; return true;
        // Minimizing, maximizing and restoring are reported as size changes too. The size is asked
        // of the window, since the event's own values are not drawable pixels.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            out.type = WindowEventType::SizeChanged;
            window.GetDrawableSize(out.width, out.height);
            return true;
        default: return false;
        }
    // Only the fact of a change is passed on, not which device; ListJoystickDevices gives the new
    // set.
    case SDL_JOYDEVICEADDED: out.type = WindowEventType::DeviceArrival; return true;
    case SDL_JOYDEVICEREMOVED: out.type = WindowEventType::DeviceRemoval; return true;
    case SDL_KEYMAPCHANGED: out.type = WindowEventType::KeyMapChanged; return true;
    default: return false;
    }
}

volatile sig_atomic_t s_hangUp = 0;

void OnHangUp(int) {
    s_hangUp = 1;
}

void StopTextInputOnce() {
    // Shared by polling and waiting, so whichever runs first does the work and later calls cost
    // one test.
    static bool stopped = false;
    if (!stopped) {
        // An input method would otherwise take keys away from the key events.
        SDL_StopTextInput();
        stopped = true;
    }
}

} // namespace

// Both outputs are 0 when the key is unknown. The scan code always follows the position, while the
// virtual key follows the layout for letters: on a German layout the Y position carries 'z', so
// the result is 'Z' with scan code 0x15.
bool TranslateKey(uint32_t usage, uint32_t layoutKey, uint32_t& virtualKey, uint32_t& scanCode) {
    virtualKey = 0;
    scanCode = 0;
    const KeyRow* row = FindUsage(usage);
    if (!row) return false;
    scanCode = row->scanCode;
    virtualKey = row->virtualKey;
    // Both ranges rely on SDL's numbering being unbroken, with 0 placed after 9 in the digit row.
    // These keys keep the table's virtual key even if the layout puts a letter there.
    bool keypad = usage >= SDL_SCANCODE_KP_DIVIDE && usage <= SDL_SCANCODE_KP_PERIOD;
    bool digitRow = usage >= SDL_SCANCODE_1 && usage <= SDL_SCANCODE_0;
    if (!keypad && !digitRow && layoutKey >= 'a' && layoutKey <= 'z') {
        virtualKey = layoutKey - 'a' + 'A';
    }
    return true;
}

// The reverse lookup needs the extended flag included: 0x1C is the main Enter, and with
// kExtendedKey it is the keypad's. An unknown code gives 0.
uint32_t UsageFromScanCode(uint32_t scanCode) {
    for (const KeyRow& row : kKeys) {
        if (row.scanCode == scanCode) return row.usage;
    }
    return 0;
}

void CatchHangUp() {
    struct sigaction current {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

bool PollWindowEvent(Window& window, WindowEvent& event) {
    StopTextInputOnce();
    if (s_hangUp != 0) {
        s_hangUp = 0;
        event = WindowEvent{};
        event.type = WindowEventType::Close;
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (Translate(window, e, event)) return true;
    }
    return false;
}

bool WaitWindowEvent(Window& window, WindowEvent& event, int timeoutMs) {
    StopTextInputOnce();
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, timeoutMs)) return false;
    if (Translate(window, e, event)) return true;
    // There is no second wait. If an ignored event arrives 5 ms into a 100 ms timeout, this takes
    // whatever else is queued and may return false early, so callers cannot use the call as a
    // clock.
    return PollWindowEvent(window, event);
}

void SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool GetCursorClientPosition(const Window& window, int32_t& x, int32_t& y) {
    int wx = 0, wy = 0;
    // SDL keeps this position from the events it has pumped, relative to the window with mouse
    // focus.
    SDL_GetMouseState(&wx, &wy);
    float sx, sy;
    PixelScale(window, sx, sy);
    x = int32_t(float(wx) * sx);
    y = int32_t(float(wy) * sy);
    // The coordinates are written even when this is false, which means that the pointer is not
    // over this window.
    return SDL_GetMouseFocus() == window.Handle();
}

void PushKeyEventForTest(uint32_t usage, bool down, bool repeat, bool alt) {
    SDL_Event e;
    // Clears the whole union, so fields not set here, such as the window id, are 0.
    std::memset(&e, 0, sizeof(e));
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = SDL_Scancode(usage);
    // Takes the key from the current layout, as a real key event would, so TranslateKey's letter
    // rule applies to it too.
    e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(usage));
    // Alt is marked on this event alone; no Alt key press is queued with it.
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&e);
}

void PushMouseEventForTest(Window& window, WindowEventType type, int32_t x, int32_t y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    float sx, sy;
    PixelScale(window, sx, sy);
    // Undoes the scaling that Translate applies, and both conversions cut fractions. At scale 2, x
    // 101 becomes 50 and comes back as 100.
    int wx = int(float(x) / sx), wy = int(float(y) / sy);
    // The button mask of a move stays 0, so it arrives with leftDown false. Any type other than a
    // move or a press is sent as a release.
    if (type == WindowEventType::MouseMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window.Handle());
        e.motion.x = wx;
        e.motion.y = wy;
    } else {
        e.type = type == WindowEventType::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window.Handle());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == WindowEventType::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = wx;
        e.button.y = wy;
    }
    SDL_PushEvent(&e);
}

void PushResizeForTest(Window& window, uint32_t width, uint32_t height) {
    // Resizes the real window and leaves it to SDL to queue the size event. The values are window
    // coordinates, not drawable pixels.
    SDL_SetWindowSize(window.Handle(), int(width), int(height));
}

void PushCloseForTest() {
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    // Arrives as the same Close event as a click on the window's close button.
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void WarpCursorForTest(Window& window, int32_t x, int32_t y) {
    float sx, sy;
    PixelScale(window, sx, sy);
    SDL_WarpMouseInWindow(window.Handle(), int(float(x) / sx), int(float(y) / sy));
    // Lets SDL take in the movement, so that GetCursorClientPosition can see it without a poll in
    // between.
    SDL_PumpEvents();
}

bool CursorShownForTest() {
    // SDL_QUERY reads the state without changing it.
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}
