#pragma once

// The main window: an SDL2 window with its OpenGL 3.3 core context, desktop full-screen switching,
// the drawable size, the display's refresh rate and presenting with vertical sync.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

struct WindowOptions {
    const char* title = "Harrowmoor and Duskvigil";
    uint32_t width = 1280; // client size in pixels
    uint32_t height = 720;
    bool resizable = true;
};

class Window final {
public:
    // A hidden window until Show; null when no display can be reached (NoDisplay), or the
    // window or a GL 3.3 core context cannot be created; FailureReason then says why.
    static std::unique_ptr<Window> Create(const WindowOptions& options);
    static const std::string& FailureReason();
    // The last Create found no display to show a window on (SDL's drivers that show nothing
    // are not used unless SDL_VIDEODRIVER names them).
    static bool NoDisplay();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Shows the window, raises it and gives it the focus.
    void Show();
    // The window's icon from RGBA pixels, bottom row first as pictures are decoded; false (no
    // icon) for an empty or oversized picture.
    bool SetIcon(const uint8_t* rgba, uint32_t width, uint32_t height);
    // Desktop full-screen mode on or off; false when the switch failed.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    bool IsMinimised() const;
    // Drawable size in pixels; 0 x 0 while minimised.
    void GetDrawableSize(uint32_t& width, uint32_t& height) const;
    // The client size to keep in the settings: the last size while not minimised or full screen
    // (taken now when the window is in that state).
    void GetRestoredSize(uint32_t& width, uint32_t& height);
    // Presents the back buffer. When vertical sync is not honoured (refused, or presents return
    // far faster than the refresh period) a sleep keeps one frame per refresh period.
    void SwapBuffers();
    // Makes this window's context current on the calling thread.
    bool MakeCurrent();
    // Display refresh in frames per second: 59 counts as 60000/1001, unknown as 60.
    double RefreshRate() const;
    bool SwapIntervalSet() const { return m_swapIntervalSet; }
    bool FrameLimiterActive() const { return m_limiter; }

    // The address of a GL function of the current context, or null.
    static void* GetProcAddress(const char* name);
    // A warning box with the caption and text, in front of the last window created while that
    // one is shown; standard error when there is no display.
    static void ShowMessage(const char* caption, const char* text);

    SDL_Window* Handle() const { return m_window; }

private:
    Window() = default;
    void RememberRestoredSize();

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_swapIntervalSet = false;
    bool m_limiter = false;
    uint32_t m_fastSwaps = 0;
    uint64_t m_lastSwap = 0;
    uint32_t m_restoredWidth = 0;
    uint32_t m_restoredHeight = 0;
};

// ---- events ----

// A window message in the terms of the window procedure: keys carry the Windows virtual-key code
// and the set-1 scan code (kExtendedKey added for E0 keys), positions are drawable pixels from the
// top left.
enum class WindowEventType : uint8_t {
    KeyDown,
    KeyUp,
    MouseMove,
    ButtonDown, // left button
    ButtonUp,
    SizeChanged, // width x height of the client area, 0 x 0 while minimised
    Close,
    DeviceArrival,
    DeviceRemoval,
    KeyMapChanged,
};

constexpr uint32_t kExtendedKey = 0x100;

// The Windows virtual-key codes the program names; the key tables give the others as numbers.
constexpr uint32_t kVkBackspace = 0x08;
constexpr uint32_t kVkTab = 0x09;
constexpr uint32_t kVkClear = 0x0C;
constexpr uint32_t kVkReturn = 0x0D;
// Not a Windows code: keypad Enter's own, for the key names and the menus, which ignore it.
constexpr uint32_t kVkKeypadEnter = 0x0E;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkDigit0 = 0x30;  // to '9'
constexpr uint32_t kVkLetterA = 0x41; // to 'Z'
constexpr uint32_t kVkNumpad0 = 0x60; // to numpad 9

struct WindowEvent {
    WindowEventType type = WindowEventType::Close;
    uint32_t virtualKey = 0;
    uint32_t scanCode = 0;
    bool repeat = false;
    int32_t x = 0;
    int32_t y = 0;
    bool leftDown = false; // mouse moves: whether the left button is held
    uint32_t width = 0;
    uint32_t height = 0;
};

// The virtual key and set-1 code of a key given by its position (a USB usage id, as SDL scan
// codes are) and the layout's key code: letters follow the layout, digits and everything else the
// position, the keypad reads as with NumLock on. False (both 0) for keys without a set-1 code.
bool TranslateKey(uint32_t usage, uint32_t layoutKey, uint32_t& virtualKey, uint32_t& scanCode);
// The position of a set-1 code (kExtendedKey included), 0 when none.
uint32_t UsageFromScanCode(uint32_t scanCode);

// Takes the next event that means something to the window procedure; false when none is queued.
// Alt, F10 and keys pressed with Alt are system keys and never delivered; Alt+Enter switches the
// window between full screen and a window on the way.
bool PollWindowEvent(Window& window, WindowEvent& event);
// Same, waiting up to timeoutMs for one.
bool WaitWindowEvent(Window& window, WindowEvent& event, int timeoutMs);

void SetCursorVisible(bool visible);
// The cursor in drawable pixels from the top left; true when it is inside the client area.
bool GetCursorClientPosition(const Window& window, int32_t& x, int32_t& y);
