#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

// Start-up against a settings file in a temporary user folder (no blobs are linked here).
TEST(AppInit, FullScreenFromOptionsAndSettings) {
    const fs::path root = fs::temp_directory_path() / ("hd_app_init_" + std::to_string(getpid()));
    struct Case {
        bool fullscreen;
        bool windowed;
        uint32_t stored;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {false, false, 0, 0}, {false, false, 1, 1}, {false, false, 7, 7}, {true, false, 0, 1},
        {false, true, 1, 0},  {true, true, 1, 0},   {true, true, 0, 0},
    };
    g_headlessStartUp = true;
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root / "HarrowmoorAndDuskvigil");
        EnvScope scope(Env{{"XDG_DATA_HOME", root.string()}});
        SettingsRecord record = DefaultSettings();
        memcpy(record.layoutTag, "WIN", 4);
        record.fullScreen = c.stored;
        record.language = 2;
        record.currentGame = 1;
        const std::vector<uint8_t> file = BuildSettingsFile(record, 5, nullptr, 0, nullptr, 0);
        FILE* out = fopen((root / "HarrowmoorAndDuskvigil/quovels.cfg").c_str(), "wb");
        ASSERT_NE(nullptr, out);
        fwrite(file.data(), 1, file.size(), out);
        fclose(out);

        ResetOptions();
        g_fullscreenOption = c.fullscreen;
        g_windowedOption = c.windowed;
        ASSERT_EQ(0, AppInit());
        EXPECT_FALSE(g_settingsFile->fromArchive);
        EXPECT_EQ(c.expected, g_settings.fullScreen)
            << c.fullscreen << c.windowed << " stored " << c.stored;
        EXPECT_EQ(2, GetLanguage());
        EXPECT_EQ(1u, g_settings.currentGame);
        EXPECT_TRUE(g_frontendStarted);
        AppShutdown();
    }
    g_headlessStartUp = false;
    fs::remove_all(root);
    g_settingsFile.reset();
    g_settings = DefaultSettings();
    g_rwPath = "g_rwPath";
    g_execPath = "g_execPath";
    ResetOptions();
}

} // namespace
