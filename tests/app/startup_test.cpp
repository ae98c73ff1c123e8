#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <unistd.h>

#include "app/app.h"

namespace fs = std::filesystem;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Sets environment variables for one scope and restores them after.
class EnvScope final {
public:
    explicit EnvScope(const Env& values) {
        for (const auto& [name, value] : values) {
            const char* old = getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : m_saved)
            Set(name, value);
    }

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    Env m_saved;
};

void ResetOptions() {
    fullscreenOption = false;
    windowedOption = false;
    commandLineLanguage = -1;
    chosenLanguage = -1;
    detectedLanguage = -1;
}

TEST(CommandLine, Options) {
    struct Case {
        std::vector<const char*> arguments;
        bool fullscreen;
        bool windowed;
        int language;
    };
    const std::vector<Case> cases = {
        {{}, false, false, -1},
        {{"-windowed"}, false, true, -1},
        {{"-WINDOWED"}, false, true, -1},
        {{"-windowed=1"}, false, false, -1},
        {{"-fullscreen", "-windowed"}, true, true, -1},
        {{"-FullScreen"}, true, false, -1},
        {{"-language=german"}, false, false, 3},
        {{"-Language=GERMAN"}, false, false, 3},
        {{"-language=english", "-language=spanish"}, false, false, 4},
        {{"-language=french", "-language=klingon"}, false, false, 1},
        {{"-language=italian"}, false, false, 2},
        {{"", "windowed", "--windowed", "-windowed ", "-language="}, false, false, -1},
        // ASCII lower-casing only: a dotted capital I (U+0130) is not an i.
        {{"-W\xC4\xB0NDOWED"}, false, false, -1},
    };
    for (const Case& c : cases) {
        ResetOptions();
        EXPECT_EQ(0, ParseCommandLine(int(c.arguments.size()), c.arguments.data()));
        const std::string row = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(c.fullscreen, fullscreenOption) << row;
        EXPECT_EQ(c.windowed, windowedOption) << row;
        EXPECT_EQ(c.language, commandLineLanguage) << row;
    }
    ResetOptions();
}

TEST(Language, SystemLanguageFallBackOrder) {
    struct Case {
        Env env;
        int language;
    };
    const std::optional<std::string> unset;
    const std::vector<Case> cases = {
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", unset}}, 0},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "es_ES.UTF-8"}},
         4},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "pt_BR.UTF-8"}},
         0},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "C"}}, 0},
        {{{"LANGUAGE", "fr:en"}, {"LC_ALL", "de_DE"}, {"LC_MESSAGES", unset}, {"LANG", "es"}}, 1},
        {{{"LANGUAGE", ""}, {"LC_ALL", "it_IT"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es"}}, 2},
        {{{"LANGUAGE", unset}, {"LC_ALL", ""}, {"LC_MESSAGES", "de_AT@euro"}, {"LANG", "fr"}}, 3},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "french"}}, 0},
    };
    for (const Case& c : cases) {
        EnvScope scope(c.env);
        ResetOptions();
        EXPECT_EQ(c.language, GetLanguage()) << (c.env.at("LANG") ? *c.env.at("LANG") : "-");
    }
    ResetOptions();
}

TEST(Language, ChosenThenCommandLineThenSystem) {
    EnvScope scope(Env{{"LANGUAGE", std::nullopt}, {"LC_ALL", "es_ES.UTF-8"}});
    ResetOptions();
    commandLineLanguage = 3;
    EXPECT_EQ(3, GetLanguage());
    SetLanguage(1);
    EXPECT_EQ(1, GetLanguage());
    EXPECT_EQ(1, g_settings.language);
    SetLanguage(-1);
    EXPECT_EQ(3, GetLanguage());
    EXPECT_EQ(-1, g_settings.language);

    // The system language is read once.
    ResetOptions();
    EXPECT_EQ(4, GetLanguage());
    setenv("LC_ALL", "fr_FR", 1);
    EXPECT_EQ(4, GetLanguage());
    ResetOptions();
    g_settings = DefaultSettings();
}

TEST(Folders, UserFolderAndModuleDirectory) {
    {
        EnvScope scope(Env{{"XDG_DATA_HOME", "/tmp/xdg"}});
        InitUserFolder();
        EXPECT_EQ("/tmp/xdg/HarrowmoorAndDuskvigil/", rw_path);
    }
    {
        EnvScope scope(Env{{"XDG_DATA_HOME", "relative/xdg"}, {"HOME", "/tmp/home"}});
        InitUserFolder();
        EXPECT_EQ("/tmp/home/.local/share/HarrowmoorAndDuskvigil/", rw_path);
    }
    rw_path = "rw_path";

    std::string folder = "unchanged";
    ASSERT_EQ(0, GetModuleDirectory(folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "app_tests"));
}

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
        fullscreenOption = c.fullscreen;
        windowedOption = c.windowed;
        ASSERT_EQ(0, AppInit({"harrowmoor"}));
        EXPECT_FALSE(g_settingsFile->fromArchive);
        EXPECT_EQ(c.expected, g_settings.fullScreen)
            << c.fullscreen << c.windowed << " stored " << c.stored;
        EXPECT_EQ(2, GetLanguage());
        EXPECT_EQ(1u, g_settings.currentGame);
        EXPECT_TRUE(frontendStarted);
        AppShutdown();
    }
    g_headlessStartUp = false;
    fs::remove_all(root);
    g_settingsFile.reset();
    g_settings = DefaultSettings();
    rw_path = "rw_path";
    exec_path = "exec_path";
    ResetOptions();
}

} // namespace
