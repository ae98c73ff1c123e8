#pragma once

// Runs the real program in the test's process: the same start-up, frame passes and shutdown as
// main, with synthetic desktop input between the passes and screenshots of the window.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "tests/support/support.h"
#include "ui/ui.h"

// USB usage ids of the keys the tests press (the layer's key positions).
constexpr uint32_t kKeyEnter = 40, kKeyEscape = 41, kKeyBackspace = 42, kKeySpace = 44;
constexpr uint32_t kKeyRight = 79, kKeyLeft = 80, kKeyDown = 81, kKeyUp = 82;
constexpr uint32_t kKeyA = 4;  // A..Z are 4..29
constexpr uint32_t kKey1 = 30; // 1..9 are 30..38, 0 is 39

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // top row first

    // The pixel at a design-canvas point (origin bottom left), as the window shows it.
    uint32_t AtCanvas(Vec2 point) const;
    bool Save(const std::string& path) const;
};

class ProgramDriver final {
public:
    // Starts the program with these arguments (the program name first); false when start-up
    // failed. The user folder comes from $XDG_DATA_HOME as usual.
    bool Start(const std::vector<std::string>& arguments);
    // Runs frame passes; false as soon as the program's loop ends.
    bool Frames(int count);
    // Runs passes until the condition holds; false when it does not within `limit` passes or the
    // loop ended first.
    bool Until(const std::function<bool()>& condition, int limit = 600);
    // A key press and release (one pass between them), or one half of it.
    void Tap(uint32_t usage);
    void Key(uint32_t usage, bool down);
    // A press and release of a key with Alt held.
    void AltTap(uint32_t usage);
    // A left click at a design-canvas point (a move there, a press and a release).
    void Click(Vec2 canvasPoint);
    // What the window shows now (the current screens drawn again, not presented).
    Picture Shot() const;
    // Saves the settings and releases what start-up made, as the end of the program does.
    // `afterShutdown` runs once the program has shut down, while its screens still exist.
    void Stop(const std::function<void()>& afterShutdown = {});
    // Whether the loop has ended (the quit screen switched to no screen, or the window closed).
    bool Ended() const { return m_ended; }

private:
    bool m_started = false;
    bool m_ended = false;
};

// For `Until`: the screen is current with no transition running.
bool Settled(MenuId id);

// Where a test of the real program runs: a fresh user folder (removed again at the end) in
// $XDG_DATA_HOME, SDL's dummy sound device and no udev pads, plus any other variables given.
class ProgramEnvironment final {
public:
    explicit ProgramEnvironment(const std::string& name, const Env& extra = {});
    ~ProgramEnvironment();
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

    // $XDG_DATA_HOME, and the settings file the program saves there.
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path SettingsFile() const;

private:
    std::filesystem::path m_root;
    EnvScope m_env;
};
