// Playing through the real program: start options, Play, the console's picture in the window,
// pause, QUIT (SAVE), a new start of the program and Continue.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/app.h"
#include "console/cpu/cpu.h"
#include "console/ppu/ppu.h"
#include "game/game.h"
#include "store/store.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKeypad8 = 96; // player 2's up in both default key sets

bool Settled(MenuId id) {
    return CurrentMenuId() == id && !MenuTransitionRunning();
}

// Hashes of the converted frames that the console hands over, in order.
std::vector<uint32_t> s_frameHashes;

void HashFrame(uint32_t width, uint32_t height, uint32_t pitch) {
    std::vector<uint32_t> rgba(size_t{width} * height);
    convert_frame_rgba(frame_buffer, width, height, pitch, rgba.data());
    s_frameHashes.push_back(
        Fnv1a(reinterpret_cast<const uint8_t*>(rgba.data()), rgba.size() * sizeof rgba[0]));
    emulation_present_frame(width, height, pitch);
}

// The colour the window shows at a texel of the console picture (x from the left, y from the
// top of the console's frame), and the colour of that pixel of the frame buffer.
struct Probe {
    uint32_t shown, frame;
};
Probe ProbeTexel(const Picture& shot, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const Rect& area = g_renderer->pictureRect;
    const Vec2 at{area.x + (x + 0.5f) * area.width / width,
                  area.y + area.height - (y + 0.5f) * area.height / height};
    std::vector<uint32_t> row(width);
    convert_frame_rgba(frame_buffer + size_t{y} * FRAME_ROW_PIXELS, width, 1, FRAME_PITCH_BYTES,
                       row.data());
    const uint32_t rgba = row[x]; // bytes red, green, blue, alpha
    const uint32_t frame = (rgba & 0xFF) << 16 | (rgba & 0xFF00) | (rgba >> 16 & 0xFF);
    return {shot.AtCanvas(at), frame};
}

std::string ShotPath(const std::string& name) {
    return fs::path(HD_BUILD_DIR) / "tests" / "app" / name;
}

// The resume states of a settings file: everything after the record.
std::vector<uint8_t> ResumeBytes(const fs::path& file) {
    const std::vector<uint8_t> bytes = ReadFileBytes(file.string());
    if (bytes.size() < kSettingsSize) return {};
    return {bytes.begin() + kSettingsSize, bytes.end()};
}

TEST(Playing, PlayPauseSaveRestartAndContinueShowTheSameFrames) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path root = fs::temp_directory_path() / ("hd_playing_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path file = root / "HarrowmoorAndDuskvigil" / "quovels.cfg";
    EnvScope env(Env{{"XDG_DATA_HOME", root.string()}});
    constexpr size_t kCompared = 90;

    for (int game : {0, 1}) {
        const char* name = game == 0 ? "quovels" : "tovik";
        std::vector<uint32_t> afterSave;
        {
            ProgramDriver program;
            ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
            ASSERT_TRUE(program.Frames(5));
            program.Tap(kKeyEnter);
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            SetCurrentGame(game);
            // TODO: through game select's Play once that screen is built.
            SetMenu(kGameOptionsMenu, true);
            ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
            program.Tap(kKeyEnter);
            ASSERT_TRUE(program.Until([] { return IsInGame(); }));
            ASSERT_TRUE(program.Frames(90));

            // The console's picture fills the picture area.
            const Picture shot = program.Shot();
            shot.Save(ShotPath(std::string("playing_") + name + ".png"));
            const Texture* picture = FindTexture("game");
            ASSERT_NE(picture, nullptr);
            const uint32_t w = picture->Width(), h = picture->Height();
            ASSERT_EQ(w, 256u);
            ASSERT_GE(h, 224u);
            for (uint32_t y : {8u, h / 4, h / 2, h - 9})
                for (uint32_t x : {8u, w / 3, w / 2, w - 9}) {
                    const Probe p = ProbeTexel(shot, x, y, w, h);
                    EXPECT_EQ(p.shown, p.frame) << name << " " << x << "," << y;
                }

            program.Tap(kKeyEscape);
            ASSERT_TRUE(program.Until([] { return Settled(kPauseMenu); }));
            program.Shot().Save(ShotPath(std::string("paused_") + name + ".png"));
            program.Tap(kKeyDown);
            program.Tap(kKeyDown);
            program.Tap(kKeyEnter); // QUIT (SAVE)
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            EXPECT_NE(g_settings.resumeWord[game], 0xFFFFFFFFu);
            ASSERT_FALSE(g_resumeBlobs[game].empty());

            // The frames that follow the save point, on the machine the save left behind.
            s_frameHashes.clear();
            ppu_set_present_callback(HashFrame);
            for (size_t i = 0; i < kCompared; ++i)
                emulation_run_frame();
            ppu_set_present_callback(emulation_present_frame);
            afterSave = s_frameHashes;
            program.Stop();
        }
        const std::vector<uint8_t> saved = ResumeBytes(file);
        ASSERT_FALSE(saved.empty());
        {
            ProgramDriver program;
            ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
            ASSERT_TRUE(program.Frames(5));
            program.Tap(kKeyEnter);
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            ASSERT_EQ(g_settings.currentGame, static_cast<uint32_t>(game));
            ASSERT_NE(g_settings.resumeWord[game], 0xFFFFFFFFu);
            // TODO: through game select's Continue once that screen is built.
            SetMenu(kGameMenu, true);
            s_frameHashes.clear();
            ppu_set_present_callback(HashFrame);
            ASSERT_TRUE(program.Until([] { return s_frameHashes.size() >= kCompared; }));
            ppu_set_present_callback(emulation_present_frame);
            s_frameHashes.resize(kCompared);
            EXPECT_EQ(s_frameHashes, afterSave) << name;

            // QUIT (NO SAVE) after Continue leaves the saved state as it was.
            program.Tap(kKeyEscape);
            ASSERT_TRUE(program.Until([] { return Settled(kPauseMenu); }));
            for (int i = 0; i < 3; ++i)
                program.Tap(kKeyDown);
            program.Tap(kKeyEnter);
            ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
            program.Stop();
        }
        EXPECT_EQ(ResumeBytes(file), saved) << name;
    }
    fs::remove_all(root);
}

TEST(Playing, TheStartOptionsAndPasswordScreensInBothLooks) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path root = fs::temp_directory_path() / ("hd_looks_" + std::to_string(getpid()));
    fs::remove_all(root);
    EnvScope env(Env{{"XDG_DATA_HOME", root.string()}});
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(5));
    program.Tap(kKeyEnter);
    ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
    for (int game : {0, 1}) {
        const std::string name = game == 0 ? "quovels" : "tovik";
        SetCurrentGame(game);
        SetMenu(kGameOptionsMenu, true);
        ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
        program.Shot().Save(ShotPath("options_" + name + ".png"));
        program.Tap(kKeypad8); // player 2's up
        program.Tap(kKeyRight);
        program.Shot().Save(ShotPath("options_two_" + name + ".png"));
        program.Tap(kKeyDown);
        program.Tap(kKeyEnter);
        ASSERT_TRUE(program.Until([] { return Settled(kGamePasswordMenu); }));
        program.Tap(kKeyA + 10);
        program.Tap(kKey1 + 6);
        program.Tap(kKeyRight);
        program.Shot().Save(ShotPath("password_" + name + ".png"));
        program.Tap(kKeyEnter);
        ASSERT_TRUE(program.Frames(10));
        program.Shot().Save(ShotPath("password_invalid_" + name + ".png"));
        program.Tap(kKeyEscape);
        ASSERT_TRUE(program.Until([] { return Settled(kGameOptionsMenu); }));
        program.Tap(kKeyEscape);
        ASSERT_TRUE(program.Until([] { return Settled(kGameSelectMenu); }));
    }
    program.Stop();
    fs::remove_all(root);
}

} // namespace
