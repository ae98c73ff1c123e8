#include "platform/window/window.h"

#include <SDL.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/window/hang_up.h"
#include "platform/window/window_testing.h"

#if defined(__SANITIZE_ADDRESS__)
// The desktop bus library keeps a connection buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace {

std::string s_failure;
// The window a message box stays in front of: the last one created, while it lives.
SDL_Window* s_boxOwner = nullptr;
// The program while it shows a message box; 0 otherwise.
std::atomic<pid_t> s_boxParent{0};

// A process forked for a message box ends when the program does.
void EndWithTheProgram() {
    const pid_t parent = s_boxParent.load();
    if (parent == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1); // the program ended before the line above
}
bool s_noDisplay = false;

// SDL's drivers that show nothing: without a display SDL falls back to them.
bool ShowsNothing(const char* driver) {
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
           SDL_strcasecmp(driver, "evdev") == 0;
}

// Video on a display: the driver SDL_VIDEODRIVER names, else the first of SDL's drivers that
// reaches one. False with the reason when none does.
bool InitVideo(std::string& reason) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        reason = SDL_GetError();
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || ShowsNothing(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!up) reason += std::string(reason.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (up) return true;
    }
    if (reason.empty()) reason = "no video driver";
    return false;
}

} // namespace

const std::string& Window::FailureReason() {
    return s_failure;
}

bool Window::NoDisplay() {
    return s_noDisplay;
}

std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
    s_failure.clear();
    s_noDisplay = false;
    if (!InitVideo(s_failure)) {
        s_noDisplay = true;
        return nullptr;
    }
    CatchHangUp();
    std::unique_ptr<Window> w(new Window());
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    flags |= options.resizable ? SDL_WINDOW_RESIZABLE : 0;
    int width = options.width > 0 && options.width < 65536 ? int(options.width) : 1280;
    int height = options.height > 0 && options.height < 65536 ? int(options.height) : 720;
    w->m_window =
        SDL_CreateWindow(options.title != nullptr ? options.title : "", SDL_WINDOWPOS_UNDEFINED,
                         SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (w->m_window == nullptr) {
        s_failure = std::string("the window cannot be created: ") + SDL_GetError();
        return nullptr;
    }
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (w->m_context == nullptr) {
        s_failure = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    w->m_swapIntervalSet = SDL_GL_SetSwapInterval(1) == 0;
    if (!w->m_swapIntervalSet) {
        DebugLog("Vertical sync is not available: frames are paced by a timer.");
        w->m_limiter = true;
    }
    w->m_restoredWidth = uint32_t(width);
    w->m_restoredHeight = uint32_t(height);
    s_boxOwner = w->m_window;
    return w;
}

Window::~Window() {
    if (s_boxOwner == m_window) s_boxOwner = nullptr;
    if (m_window != nullptr && IsFullScreen()) SDL_SetWindowFullscreen(m_window, 0);
    if (m_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    // The video system stays up until the process ends: quitting it unloads libraries whose
    // process-lifetime allocations the leak checker then cannot attribute.
}

void Window::Show() {
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
}

bool Window::SetIcon(const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (rgba == nullptr || width == 0 || height == 0 || width > 1024 || height > 1024) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    const size_t row = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
               rgba + size_t(height - 1 - y) * row, row);
    }
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
    return true;
}

bool Window::SetFullScreen(bool fullScreen) {
    if (fullScreen == IsFullScreen()) return true;
    if (!fullScreen) return SDL_SetWindowFullscreen(m_window, 0) == 0;
    // Has to run before the switch, because a full-screen window is no longer measured.
    RememberRestoredSize();
    return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool Window::IsFullScreen() const {
    // The desktop full-screen flag contains this bit too, so the test covers both SDL full-screen
    // modes.
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::IsMinimised() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void Window::GetDrawableSize(uint32_t& width, uint32_t& height) const {
    width = 0;
    height = 0;
    if (IsMinimised()) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w > 0 && h > 0) {
        width = uint32_t(w);
        height = uint32_t(h);
    }
}

void Window::RememberRestoredSize() {
    Uint32 flags = SDL_GetWindowFlags(m_window);
    // A maximised window is skipped as well, which leaves the last normal size in place.
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (w > 0 && h > 0) {
        m_restoredWidth = uint32_t(w);
        m_restoredHeight = uint32_t(h);
    }
}

void Window::GetRestoredSize(uint32_t& width, uint32_t& height) {
    RememberRestoredSize();
    width = m_restoredWidth;
    height = m_restoredHeight;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(m_window);
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const double period = 1.0 / RefreshRate();
    uint64_t now = SDL_GetPerformanceCounter();
    if (m_lastSwap != 0 && !m_limiter) {
        // Vertical sync that is set but not honoured (virtual displays): presents come back far
        // sooner than one refresh period, frame after frame.
        double elapsed = double(now - m_lastSwap) / double(freq);
        // At 60 Hz the limit is about 4.2 ms. One slower present resets the count, so it takes 30
        // quick ones in a row to start the limiter, which then stays on for this window.
        m_fastSwaps = elapsed < period * 0.25 ? m_fastSwaps + 1 : 0;
        if (m_fastSwaps >= 30) {
            m_limiter = true;
            DebugLog("Vertical sync is not honoured: frames are paced by a timer.");
        }
    }
    if (m_limiter && m_lastSwap != 0) {
        // At 60 Hz, a last swap at 100 ms gives a target of 116.7 ms. Waking at 118 stores 116.7,
        // so the next target is 133.3; arriving at 140, more than a period late, stores 140
        // instead.
        uint64_t target = m_lastSwap + uint64_t(period * double(freq));
        if (now < target) {
            // Sleep the whole wait: a late wake-up costs a fraction of a millisecond once, and
            // the next target still counts from this one, so the rate stays exact on average.
            std::this_thread::sleep_for(
                std::chrono::duration<double>(double(target - now) / double(freq)));
            // Read again so that the lateness check below uses the wake-up time.
            now = SDL_GetPerformanceCounter();
        }
        // A long stall does not make the next frames run fast to catch up.
        m_lastSwap = now > target && now - target > uint64_t(period * double(freq)) ? now : target;
        return;
    }
    m_lastSwap = now;
}

bool Window::MakeCurrent() {
    return SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0;
}

double Window::RefreshRate() const {
    SDL_DisplayMode mode;
    int display = m_window != nullptr ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 60.0;
    // SDL reports whole hertz, truncated: 59 stands for 59.94.
    switch (mode.refresh_rate) {
    case 0: return 60.0;
    // 1001/60000 s is 16.68 ms; taking 59 literally would give 16.95 ms and pace the frames too
    // slowly.
    case 59: return 60000.0 / 1001.0;
    case 119: return 120000.0 / 1001.0;
    case 143: return 144000.0 / 1001.0;
    default: return double(mode.refresh_rate);
    }
}

void* Window::GetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

namespace {

MessageSink s_messageSink = nullptr;

} // namespace

void SetMessageSinkForTest(MessageSink sink) {
    s_messageSink = sink;
}

void Window::ShowMessage(const char* caption, const char* text) {
    // A shown window (full screen, say) is the box's parent, so the box never ends up behind it.
    SDL_Window* parent =
        s_boxOwner != nullptr && (SDL_GetWindowFlags(s_boxOwner) & SDL_WINDOW_SHOWN) != 0
            ? s_boxOwner
            : nullptr;
    if (s_messageSink != nullptr) {
        s_messageSink(caption, text, parent);
        return;
    }
    // SDL shows the box from a child process (its own, or zenity's), which must not stay on
    // screen when the program ends or is killed.
    static std::once_flag s_forkHandler;
    std::call_once(s_forkHandler, [] { pthread_atfork(nullptr, nullptr, EndWithTheProgram); });
    s_boxParent = getpid();
    const int shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, parent);
    s_boxParent = 0;
    if (shown != 0) fprintf(stderr, "%s: %s\n", caption, text);
}
