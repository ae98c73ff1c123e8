#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store.h"
#include "tools/tools.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the caller's next line.
    std::ofstream(path, std::ios::binary) << text;
}

// A working directory, a user folder and an executable folder under a fresh temporary root,
// and an archive index holding one ROM.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldCwd = fs::current_path();
        // The process id keeps test processes that run at the same time apart, and the removal
        // below clears what an earlier process with the same id may have left.
        m_root = fs::temp_directory_path() / ("hd_data_file_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "cwd");
        fs::current_path(m_root / "cwd");
        // The closing slash is needed, because file names are joined directly to these folders.
        g_rwPath = (m_root / "user").string() + "/";
        g_execPath = (m_root / "exe").string() + "/";
        std::vector<PackEntry> entries = {{"roms/quovels.rom", {'A', 'R', 'C', 'H'}},
                                          {"quovels.cfg", {'c', 'f', 'g'}}};
        std::string error;
        ASSERT_TRUE(PackArchive(entries, m_blob, error));
        // The index points into m_blob, so the blob is a member and not a local variable of SetUp.
        BuildArchiveIndex(m_blob.data(), m_blob.size(), nullptr, 0);
    }
    void TearDown() override {
        // Without this step the process would stay in a deleted folder, and the next SetUp would
        // fail when it asks for the current path.
        fs::current_path(m_oldCwd);
        fs::remove_all(m_root);
        g_archiveIndex.clear();
        // The variable's own name as its text marks a folder that has not been resolved, which
        // MissingFilesAndFoldersFallBack relies on.
        g_rwPath = "g_rwPath";
        g_execPath = "g_execPath";
    }
    bool InBlob(const uint8_t* p) const {
        return p >= m_blob.data() && p < m_blob.data() + m_blob.size();
    }

    fs::path m_oldCwd;
    fs::path m_root;
    std::vector<uint8_t> m_blob;
};

TEST_F(DataFileTest, ExtraFolderOverridesTheArchive) {
    {
        DataFile file("roms\\%s.rom", "quovels", 0);
        ASSERT_NE(nullptr, file.data);
        EXPECT_TRUE(InBlob(file.data));
        EXPECT_FALSE(file.owned);
        EXPECT_TRUE(file.fromArchive);
        EXPECT_EQ(4u, file.size);
        // The path names the place on disk that was tried first, even when the data came from the
        // archive.
        EXPECT_EQ((m_root / "cwd/extra/roms/quovels.rom").string(), file.path);
    }
    WriteText(m_root / "cwd/extra/roms/quovels.rom", "disk!");
    DataFile file("roms\\%s.rom", "quovels", 0);
    ASSERT_NE(nullptr, file.data);
    EXPECT_TRUE(file.owned);
    EXPECT_FALSE(file.fromArchive);
    ASSERT_EQ(5u, file.size);
    EXPECT_EQ(0, memcmp(file.data, "disk!", 5));
    EXPECT_EQ(0, file.data[file.size]); // terminator not counted
    EXPECT_EQ("quovels", file.argument);
}

// The first extra folder that exists serves every look-up: the working directory's, the one
// beside the executable, the installed data folder's; a file in a later one is not seen.
TEST_F(DataFileTest, ExtraFolderIsTheFirstThatExists) {
    const std::string cwd = (m_root / "cwd/extra").string() + "/";
    const std::string beside = (m_root / "exe/extra").string() + "/";
    const std::string installed =
        (m_root / "exe" / HD_INSTALLED_EXTRA / "").lexically_normal().string();
    ASSERT_EQ(0u, installed.rfind(m_root.string(), 0)) << installed;
    struct Case {
        std::vector<std::string> folders; // made, each with a ROM saying its name
        std::string chosen;
        std::string bytes; // the ROM read
    };
    const std::vector<Case> cases = {
        {{installed}, installed, installed},  {{}, cwd, "ARCH"},
        {{cwd, installed}, cwd, cwd},         {{beside, installed}, beside, beside},
        {{cwd, beside, installed}, cwd, cwd},
    };
    for (const Case& c : cases) {
        for (const std::string& folder : {cwd, beside, installed})
            fs::remove_all(folder);
        for (const std::string& folder : c.folders)
            WriteText(folder + "roms/quovels.rom", folder);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.chosen, ExtraFolder());
        EXPECT_EQ(c.chosen, ExtraFolder());
        const std::string log = testing::internal::GetCapturedStderr();
        DataFile file("roms\\%s.rom", "quovels", 0);
        ASSERT_NE(nullptr, file.data) << c.chosen;
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(file.data), file.size));
        EXPECT_EQ(c.chosen + "roms/quovels.rom", file.path);
        // Logged when the choice changes (every row changes it), once.
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_NE(std::string::npos, log.find(c.folders.empty() ? installed : c.chosen)) << log;
    }

    // Only a folder counts: a file named extra is passed over.
    fs::remove_all(cwd);
    WriteText(m_root / "cwd/extra", "a file");
    fs::create_directories(beside);
    EXPECT_EQ(beside, ExtraFolder());
}

TEST_F(DataFileTest, DiskPathFollowsTheFlags) {
    struct Case {
        uint8_t flags;
        std::string path;
    };
    // Without UserFile the path lies in the extra folder and the value 8 changes nothing. With
    // UserFile exactly one folder flag picks a folder; none or both give a relative path, and
    // ArchiveOnly gives no path.
    const std::vector<Case> cases = {
        {0, (m_root / "cwd/extra/roms/quovels.rom").string()},
        {8, (m_root / "cwd/extra/roms/quovels.rom").string()},
        {UserFile | InUserFolder, g_rwPath + "roms/quovels.rom"},
        {UserFile | InExeFolder, g_execPath + "roms/quovels.rom"},
        {UserFile, "roms/quovels.rom"},
        {UserFile | InUserFolder | InExeFolder, "roms/quovels.rom"},
        {UserFile | ArchiveOnly | InUserFolder, ""},
    };
    for (const Case& c : cases) {
        DataFile file("roms\\%s.rom", "quovels", c.flags);
        EXPECT_EQ(c.path, file.path) << int(c.flags);
        // Nothing on disk: every one of them finds the archive entry.
        ASSERT_NE(nullptr, file.data) << int(c.flags);
        // A user file gets its own copy of the archive data, while an asset points straight into
        // the blob.
        EXPECT_EQ((c.flags & UserFile) != 0, file.owned) << int(c.flags);
        EXPECT_EQ((c.flags & UserFile) == 0, InBlob(file.data)) << int(c.flags);
    }
}

TEST_F(DataFileTest, MissingFilesAndFoldersFallBack) {
    DataFile missing("fonts\\%s", "quovels", 0);
    EXPECT_EQ(nullptr, missing.data);
    EXPECT_EQ(0u, missing.size);
    EXPECT_TRUE(missing.fromArchive);

    // A folder named like the file is not a file.
    fs::create_directories(m_root / "cwd/extra/roms/quovels.rom");
    DataFile folder("roms\\%s.rom", "quovels", 0);
    EXPECT_TRUE(InBlob(folder.data));

    // A user file that is a link to nothing (its target, or a folder on the way, missing) is
    // not there yet rather than unreadable.
    WriteText(m_root / "plain", "a file");
    for (const fs::path& nowhere : {m_root / "gone/quovels.cfg", m_root / "plain/quovels.cfg"}) {
        fs::remove_all(m_root / "user");
        fs::create_directories(m_root / "user");
        fs::create_symlink(nowhere, m_root / "user/quovels.cfg");
        DataFile linked("%s", "quovels.cfg", UserFile | InUserFolder);
        EXPECT_FALSE(linked.unreadable) << nowhere;
        EXPECT_TRUE(linked.fromArchive) << nowhere;
    }

    // An unresolved user folder never becomes a path.
    g_rwPath = "g_rwPath";
    DataFile unresolved("%s", "quovels.cfg", UserFile | InUserFolder);
    EXPECT_EQ("", unresolved.path);
    EXPECT_EQ(-1, unresolved.Save());
}

TEST_F(DataFileTest, SaveCreatesMissingFolders) {
    g_rwPath = (m_root / "A/B").string() + "/";
    DataFile file("%s", "quovels.cfg", UserFile | InUserFolder);
    ASSERT_TRUE(file.Replace(reinterpret_cast<const uint8_t*>("saved"), 5));
    ASSERT_EQ(0, file.Save());
    EXPECT_EQ("saved", ReadText(m_root / "A/B/quovels.cfg"));
    struct stat info;
    ASSERT_EQ(0, stat((m_root / "A/B").c_str(), &info));
    // The mask strips the file type bits and leaves the permissions: a folder made by Save is open
    // to its owner alone.
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_FALSE(fs::exists(m_root / "A/B/quovels.cfg.tmp"));

    // Saving again replaces the file.
    ASSERT_TRUE(file.Replace(reinterpret_cast<const uint8_t*>("again!"), 6));
    ASSERT_EQ(0, file.Save());
    EXPECT_EQ("again!", ReadText(m_root / "A/B/quovels.cfg"));
}

TEST_F(DataFileTest, SaveRefusals) {
    DataFile asset("roms\\%s.rom", "quovels", 0);
    EXPECT_EQ(-1, asset.Save());
    EXPECT_FALSE(fs::exists(m_root / "cwd/extra"));

    // A plain file where a folder should be.
    WriteText(m_root / "blocked", "file");
    g_rwPath = (m_root / "blocked/sub").string() + "/";
    DataFile blocked("%s", "quovels.cfg", UserFile | InUserFolder);
    EXPECT_EQ(-1, blocked.Save());
    EXPECT_EQ("file", ReadText(m_root / "blocked"));
    EXPECT_EQ(blocked.saveError, (m_root / "blocked").string() + ": Not a directory");
}

TEST_F(DataFileTest, FailedWriteKeepsTheOldFile) {
    WriteText(m_root / "user/quovels.cfg", "old settings");
    DataFile file("%s", "quovels.cfg", UserFile | InUserFolder);
    ASSERT_FALSE(file.fromArchive);

    // The write stops part way: a file size limit below the new size.
    const std::string big(4096, 'n');
    ASSERT_TRUE(file.Replace(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit small = old;
    small.rlim_cur = 100;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int result = file.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(-1, result);
    EXPECT_EQ("old settings", ReadText(m_root / "user/quovels.cfg"));
    EXPECT_EQ(file.saveError, file.path + ": File too large");
    // No temporary is left behind.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "user"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"quovels.cfg"});
}

// A save keeps the permissions of the file it replaces, behind a link too; a new file gets the
// usual ones (the umask's).
TEST_F(DataFileTest, ASaveKeepsTheModeOfTheFileItReplaces) {
    const mode_t oldMask = umask(022);
    const fs::path settings = m_root / "user/quovels.cfg";
    const fs::path synced = m_root / "synced/quovels.cfg";
    struct Case {
        bool linked;
        int mode; // of the old file; -1 for none
        unsigned saved;
    };
    const std::vector<Case> cases = {
        {false, -1, 0644},   {false, 0600, 0600}, {false, 0640, 0640},
        {false, 0444, 0444}, {true, 0600, 0600},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_root / "user");
        fs::remove_all(m_root / "synced");
        const fs::path file = c.linked ? synced : settings;
        if (c.mode >= 0) {
            WriteText(file, "old");
            ASSERT_EQ(0, chmod(file.c_str(), static_cast<mode_t>(c.mode)));
        }
        if (c.linked) {
            fs::create_directories(settings.parent_path());
            fs::create_symlink(synced, settings);
        }
        DataFile data("%s", "quovels.cfg", UserFile | InUserFolder);
        ASSERT_TRUE(data.Replace(reinterpret_cast<const uint8_t*>("new"), 3));
        ASSERT_EQ(0, data.Save()) << data.saveError;
        struct stat info;
        ASSERT_EQ(0, stat(file.c_str(), &info));
        EXPECT_EQ(c.saved, info.st_mode & 07777) << c.linked << " " << c.mode;
        EXPECT_EQ("new", ReadText(file));
    }
    umask(oldMask);
}

} // namespace
