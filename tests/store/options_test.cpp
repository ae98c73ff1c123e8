#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "store/store.h"
#include "store/usage.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

TEST(CommandLine, Options) {
    struct Case {
        std::vector<const char*> arguments;
        bool fullscreen;
        bool windowed;
        int language;
    };
    // Options match as a whole and without regard to case. The last valid language wins: "french"
    // followed by "klingon" stays 1, because an unknown name changes nothing.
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
        // The list starts with the first option and not with the program name. Unknown options
        // still give 0.
        EXPECT_EQ(0, ParseCommandLine(int(c.arguments.size()), c.arguments.data()));
        const std::string row = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(c.fullscreen, g_fullscreenOption) << row;
        EXPECT_EQ(c.windowed, g_windowedOption) << row;
        EXPECT_EQ(c.language, g_commandLineLanguage) << row;
    }
    ResetOptions();
}

// The information options answer and the program ends; anything else, upper case aside, is not
// one of them.
TEST(CommandLine, HelpAndVersionAnswers) {
    EnvScope scope(Env{{"XDG_DATA_HOME", "/tmp/xdg"},
                       {"LANGUAGE", std::nullopt},
                       {"LC_ALL", std::nullopt},
                       {"LC_MESSAGES", std::nullopt},
                       {"LANG", "C"}});
    const std::string version = std::string("Harrowmoor and Duskvigil ") + HD_VERSION + "\n";
    const std::string usage =
        FormatString(UsageStrings[0], "/tmp/xdg/HarrowmoorAndDuskvigil/quovels.cfg");
    const std::string german =
        FormatString(UsageStrings[3], "/tmp/xdg/HarrowmoorAndDuskvigil/quovels.cfg");
    struct Case {
        std::vector<const char*> arguments;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--help"}, usage},
        {{"-h"}, usage},
        {{"--HELP"}, usage},
        {{"-H"}, usage},
        {{"--version"}, version},
        {{"-v"}, version},
        {{"-V"}, version},
        {{"--Version"}, version},
        {{"-windowed", "--version"}, version},
        {{"--version", "--help"}, version},
        {{"-h", "-v"}, usage},
        {{"--help", "-language=GERMAN"}, german},
        {{"-help", "help", "--help=1", "-h ", "-vv", "--versions", "-version", "--usage", "-x", ""},
         ""},
        {{"-windowed", "-language=german", "-fullscreen"}, ""},
    };
    for (const Case& c : cases) {
        ResetOptions();
        const std::string row = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(c.answer, CommandLineAnswer(int(c.arguments.size()), c.arguments.data())) << row;
    }
    ResetOptions();
    g_rwPath = "g_rwPath";

    // The usage names every option and language.
    for (const char* word : {"-windowed", "-fullscreen", "-language=", "english", "french",
                             "italian", "german", "spanish", "--help", "--version"})
        EXPECT_NE(std::string::npos, usage.find(word)) << word;
}

TEST(Language, SystemLanguageFallBackOrder) {
    struct Case {
        Env env;
        int language;
    };
    const std::optional<std::string> unset;
    // The first variable that is set and not empty decides, in the order written. With LANGUAGE
    // empty, "it_IT" in LC_ALL gives 2 although LC_MESSAGES is German. "fr:en" counts by its first
    // entry, and "french" is no language code, so it gives 0. Each row names all four variables to
    // keep out the values of the machine running the tests.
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
    g_commandLineLanguage = 3;
    EXPECT_EQ(3, GetLanguage());
    SetLanguage(1);
    EXPECT_EQ(1, GetLanguage());
    EXPECT_EQ(1, g_settings.language);
    // -1 withdraws the choice, so the command line's 3 counts again.
    SetLanguage(-1);
    EXPECT_EQ(3, GetLanguage());
    EXPECT_EQ(-1, g_settings.language);

    // The system language is read once.
    ResetOptions();
    EXPECT_EQ(4, GetLanguage());
    setenv("LC_ALL", "fr_FR", 1);
    EXPECT_EQ(4, GetLanguage());
    ResetOptions();
    // SetLanguage wrote into the global settings, which ResetOptions is not relied on to restore.
    g_settings = DefaultSettings();
}

TEST(Folders, UserFolderAndModuleDirectory) {
    {
        EnvScope scope(Env{{"XDG_DATA_HOME", "/tmp/xdg"}});
        InitUserFolder();
        EXPECT_EQ("/tmp/xdg/HarrowmoorAndDuskvigil/", g_rwPath);
    }
    {
        // A relative XDG_DATA_HOME is passed over, and the folder is built from HOME.
        EnvScope scope(Env{{"XDG_DATA_HOME", "relative/xdg"}, {"HOME", "/tmp/home"}});
        InitUserFolder();
        EXPECT_EQ("/tmp/home/.local/share/HarrowmoorAndDuskvigil/", g_rwPath);
    }
    g_rwPath = "g_rwPath";

    std::string folder = "unchanged";
    ASSERT_EQ(0, GetModuleDirectory(folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    // The folder is that of the running program, so this check depends on the test binary being
    // called store_tests.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "store_tests"));
}

} // namespace

namespace {

TEST(KeySlots, PairsMapToKeyActions) {
    // Each pair of slots holds an action and the same action plus 12. The pair 2 and 14 appears
    // twice, at slots 2 to 5, so 26 slots cover 24 actions; from slot 4 on, an even slot s has
    // action s / 2.
    const uint32_t expected[kKeyboardSlots] = {1,  13, 2,  14, 2,  14, 3,  15, 4,  16, 5,  17, 6,
                                               18, 7,  19, 8,  20, 9,  21, 10, 22, 11, 23, 12, 24};
    for (uint32_t s = 0; s < kKeyboardSlots; ++s)
        EXPECT_EQ(KeyActionForSlot(s), expected[s]);
    EXPECT_EQ(KeyActionForSlot(kKeyboardSlots), 0u);
}

} // namespace
