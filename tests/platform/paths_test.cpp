#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/support.h"

namespace {

TEST(LocalDataFolder, XdgThenHomeThenUserDatabase) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(nullptr, user);
    const std::string databaseHome = user->pw_dir;
    const std::optional<std::string> unset;
    struct Case {
        Env env;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {{{"XDG_DATA_HOME", "/data/home/"}, {"HOME", "/h"}}, "/data/home"},
        {{{"XDG_DATA_HOME", "data/home"}, {"HOME", "/h"}}, "/h/.local/share"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h/"}}, "/h/.local/share"},
        {{{"XDG_DATA_HOME", unset}, {"HOME", "/"}}, "/.local/share"},
        {{{"XDG_DATA_HOME", unset}, {"HOME", unset}},
         (databaseHome == "/" ? "" : databaseHome) + "/.local/share"},
        // A relative HOME is ignored like a relative XDG_DATA_HOME.
        {{{"XDG_DATA_HOME", unset}, {"HOME", "h"}},
         (databaseHome == "/" ? "" : databaseHome) + "/.local/share"},
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "./h/"}},
         (databaseHome == "/" ? "" : databaseHome) + "/.local/share"},
    };
    for (const Case& c : cases) {
        EnvScope scope(c.env);
        std::string folder;
        ASSERT_TRUE(GetLocalDataFolder(folder));
        EXPECT_EQ(c.folder, folder);
    }
}

TEST(SystemLanguageName, FirstSetVariableWins) {
    const std::optional<std::string> unset;
    struct Case {
        Env env;
        std::string name;
    };
    // An empty first entry sends the search on: "fr:de" gives "fr", but ":de" falls through to
    // LC_ALL.
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "fr:de"}, {"LC_ALL", "it"}, {"LC_MESSAGES", "es"}, {"LANG", "de"}}, "fr"},
        {{{"LANGUAGE", ":de"}, {"LC_ALL", "it"}, {"LC_MESSAGES", "es"}, {"LANG", "de"}}, "it"},
        {{{"LANGUAGE", unset}, {"LC_ALL", ""}, {"LC_MESSAGES", "es"}, {"LANG", "de"}}, "es"},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "de"}}, "de"},
        {{{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", unset}}, ""},
    };
    for (const Case& c : cases) {
        EnvScope scope(c.env);
        EXPECT_EQ(c.name, GetSystemLanguageName());
    }
}

TEST(Folders, ExecutableAndWorkingDirectory) {
    std::string exe;
    ASSERT_TRUE(GetExecutablePath(exe));
    // Without a slash, npos + 1 wraps to 0 and the whole string is compared.
    EXPECT_EQ("platform_tests", exe.substr(exe.rfind('/') + 1));
    std::string cwd;
    ASSERT_TRUE(GetWorkingDirectory(cwd));
    char buffer[4096];
    ASSERT_NE(nullptr, getcwd(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), cwd);
}

} // namespace
