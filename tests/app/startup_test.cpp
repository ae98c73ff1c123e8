#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/app.h"
#include "app/app_testing.h"
#include "store/store_testing.h"
#include "tests/app/shown_messages.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

// What the headless start-ups of a test leave behind, cleared for the next test.
void EndHeadlessStartUps(const fs::path& root) {
    g_headlessStartUp = false;
    SetSaveFailureReceiver(nullptr);
    ReleaseUserFolderForTest();
    fs::remove_all(root);
    g_settingsFile.reset();
    g_settings = DefaultSettings();
    g_rwPath = "g_rwPath";
    g_execPath = "g_execPath";
    ResetOptions();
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
    EndHeadlessStartUps(root);
}

// An exit save that fails is shown in a message box with its reason, in the language in effect,
// and the program's exit status says so.
TEST(AppShutdown, AFailedExitSaveIsShownAndTheExitStatusIsNotZero) {
    const fs::path root = fs::temp_directory_path() / ("hd_exit_save_" + std::to_string(getpid()));
    struct Case {
        const char* name;
        int language;
        bool folderInPlaceOfTheFile;
        int status;
        std::string shown;
    };
    const std::string file = (root / "HarrowmoorAndDuskvigil/quovels.cfg").string();
    const std::vector<Case> cases = {
        {"saved", 0, false, 0, ""},
        {"English", 0, true, 1,
         "Ostrevane|Your settings, scores and saved games could not be saved.\n\n" + file +
             " could not be read when the program started and was left as it is."},
        {"French", 1, true, 1,
         "Ostrevane|Vos paramètres, vos scores et vos parties sauvegardées n'ont pas pu être "
         "enregistrés.\n\n" +
             file + " n'a pas pu être lu au démarrage du programme et a été laissé tel quel."},
    };
    ShownMessages shown;
    g_headlessStartUp = true;
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root / "HarrowmoorAndDuskvigil");
        if (c.folderInPlaceOfTheFile) fs::create_directory(file);
        EnvScope scope(Env{{"XDG_DATA_HOME", root.string()}});
        ResetOptions();
        g_commandLineLanguage = c.language;
        shown.List().clear();
        shown.Parented().clear();
        ASSERT_EQ(0, AppInit()) << c.name;
        EXPECT_EQ(c.status, AppShutdown()) << c.name;
        EXPECT_EQ(c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown},
                  shown.List())
            << c.name;
        // No window in a headless start-up: the box has no parent.
        EXPECT_EQ(std::vector<bool>(shown.List().size(), false), shown.Parented()) << c.name;
        EXPECT_TRUE(fs::is_directory(file) == c.folderInPlaceOfTheFile) << c.name;
    }
    EndHeadlessStartUps(root);
}

// A second copy on a user folder that a running copy holds says so and ends before it reads or
// writes anything there: the first copy's file and saved game stay as they are.
TEST(AppInit, ASecondCopyOnTheSameUserFolderEndsWithoutWriting) {
    const fs::path root = fs::temp_directory_path() / ("hd_second_" + std::to_string(getpid()));
    const fs::path folder = root / "HarrowmoorAndDuskvigil";
    fs::remove_all(root);
    fs::create_directories(folder);
    const std::vector<uint8_t> state(1000, 0x42);
    SettingsRecord record = DefaultSettings();
    record.resumeWord[0] = 1;
    record.resumeStateSize[0] = static_cast<uint32_t>(state.size());
    const std::vector<uint8_t> file =
        BuildSettingsFile(record, 5, state.data(), state.size(), nullptr, 0);
    WriteFileBytes((folder / "quovels.cfg").string(), file);
    // The first copy: the lock on the lock file, taken as the program takes it.
    const int first = open((folder / kUserFolderLockName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(first, 0);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);

    EnvScope scope(Env{{"XDG_DATA_HOME", root.string()}, {"LANGUAGE", "de"}});
    ShownMessages shown;
    g_headlessStartUp = true;
    g_frontendStarted = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppInit(), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.List(),
              std::vector<std::string>{"Ostrevane|" + GetString(kTextAlreadyRunning, 3)})
        << "German";
    EXPECT_NE(log.find(GetString(kTextAlreadyRunning, 3)), std::string::npos) << log;
    EXPECT_FALSE(g_frontendStarted);
    EXPECT_EQ(ReadFileBytes((folder / "quovels.cfg").string()), file);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2u) << "the file and the lock file only";
    close(first);
    EndHeadlessStartUps(root);
}

// A user folder whose file system gives no locks is used without one: one line in the log, and
// the saves go ahead.
TEST(AppInit, AUserFolderThatCannotBeLockedIsUsedWithoutTheLock) {
    const fs::path root = fs::temp_directory_path() / ("hd_no_lock_" + std::to_string(getpid()));
    const fs::path folder = root / "HarrowmoorAndDuskvigil";
    fs::remove_all(root);
    EnvScope scope(Env{{"XDG_DATA_HOME", root.string()}});
    SetUserFolderLockErrorForTest(ENOLCK);
    g_headlessStartUp = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppInit(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line =
        "Cannot lock " + (folder / kUserFolderLockName).string() + ": " + strerror(ENOLCK) + ".";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind("Cannot lock")) << log;
    EXPECT_EQ(log.find("Nothing will be saved"), std::string::npos) << log;
    EXPECT_TRUE(g_frontendStarted);
    EXPECT_EQ(AppShutdown(), 0);
    EXPECT_EQ(fs::file_size(folder / "quovels.cfg"), kSettingsSize);
    SetUserFolderLockErrorForTest(0);
    EndHeadlessStartUps(root);
}

// A user folder that cannot be made is told at start-up in one line; the program runs on.
TEST(AppInit, AUserFolderThatCannotBeMadeIsToldAtStartUp) {
    const fs::path root = fs::temp_directory_path() / ("hd_unwritable_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    WriteFileBytes((root / "file").string(), {1, 2, 3}); // where a folder should be
    EnvScope scope(Env{{"XDG_DATA_HOME", (root / "file").string()}});
    g_headlessStartUp = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppInit(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Nothing will be saved: " + (root / "file").string() + ": Not a directory"),
              std::string::npos)
        << log;
    EXPECT_TRUE(g_frontendStarted);
    SetSaveFailureReceiver(nullptr);
    AppShutdown();
    EndHeadlessStartUps(root);
}

} // namespace
