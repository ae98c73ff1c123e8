#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store.h"
#include "store/user_file.h"
#include "tests/support/support.h"
#include "tools/tools.h"

namespace fs = std::filesystem;

namespace {

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The entries of a folder, sorted.
std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A save, with the reason a failed one gives the failure receiver in `reason`.
int SaveGivingTheReason(std::string& reason) {
    static std::string s_told;
    s_told.clear();
    SetSaveFailureReceiver([](const std::string& told) { s_told = told; });
    const int result = SaveSettings();
    SetSaveFailureReceiver(nullptr);
    reason = s_told;
    return result;
}

bool SameRecord(const SettingsRecord& a, const SettingsRecord& b) {
    // Comparing raw bytes takes in each field, so a field added later is covered without a change
    // here.
    return memcmp(&a, &b, sizeof(SettingsRecord)) == 0;
}

std::vector<uint8_t> FileOf(const SettingsRecord& record, uint32_t stamp = 1,
                            const std::string& s0 = "", const std::string& s1 = "") {
    // The sizes of the two states are passed here and end up in the record, whatever sizes the
    // given record held.
    return BuildSettingsFile(record, stamp, reinterpret_cast<const uint8_t*>(s0.data()), s0.size(),
                             reinterpret_cast<const uint8_t*>(s1.data()), s1.size());
}

// A record as the program keeps it after set-up (layout tag "WIN"), with a few fields changed.
SettingsRecord SampleRecord() {
    SettingsRecord r = DefaultSettings();
    // The four bytes include the closing zero. The tag must not be left at zero, since loading
    // would then replace the keyboard slot set below and the round trip would not match.
    memcpy(r.layoutTag, "WIN", 4);
    r.clientWidth = 1600;
    r.clientHeight = 900;
    r.currentGame = 1;
    r.masterVolume = 65536;
    r.language = 3;
    memcpy(r.lastPassword[1], "KQ7Z", 4);
    r.bestScore[0] = 123456;
    r.achievementMask = 0x5A5A5;
    r.achievementProgress[18] = 77;
    r.keyboard[0][0] = 17;
    return r;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        g_settings = DefaultSettings();
        g_resumeBlobs[0].clear();
        g_resumeBlobs[1].clear();
        // Dropping the file object keeps a later save from reusing a path left by another test.
        g_settingsFile.reset();
    }
};

TEST_F(SettingsTest, DefaultFileLayout) {
    const std::vector<uint8_t> file = FileOf(DefaultSettings(), 1);
    ASSERT_EQ(448u, file.size());
    // The plain record, written out by offset.
    std::vector<uint8_t> plain(448, 0);
    auto put = [&](size_t at, uint32_t value) { memcpy(plain.data() + at, &value, 4); };
    memcpy(plain.data(), ".EMU", 4);
    put(4, 0xFFFF0010u);
    put(8, 1); // stamp
    put(16, 0x7FFFFFFF);
    put(20, 0x7FFFFFFF);
    put(24, 1280);
    put(28, 720);
    put(40, 0xFFFFFFFFu);
    put(44, 0xFFFFFFFFu);
    put(60, 1);
    put(64, 2);
    put(68, 32768);
    put(72, 0xFFFFFFFFu);
    // These are the keyboard slots of both games, 2 * 26 words of 4 bytes from 232 up to 440. All
    // ones means a slot without a key.
    for (size_t at = 232; at < 440; at += 4)
        put(at, 0xFFFFFFFFu);
    memcpy(plain.data() + 440, "UME.", 4);
    // The hash is taken before the XOR and includes the closing tag at 440, but not the check word
    // itself.
    const uint32_t check = Fnv1a(plain.data(), 444);

    EXPECT_EQ(0, memcmp(file.data(), plain.data(), 8));
    for (size_t at = 8; at <= 440; at += 4) {
        EXPECT_EQ(U32At(plain, at) ^ check, U32At(file, at)) << "offset " << at;
    }
    EXPECT_EQ(check, U32At(file, 444));
}

TEST_F(SettingsTest, RoundTripWithResumeStates) {
    const SettingsRecord record = SampleRecord();
    const std::vector<uint8_t> file = FileOf(record, 99, "abc", "12345");
    ASSERT_EQ(448u + 8u, file.size());
    ASSERT_TRUE(LoadSettings(file.data(), file.size()));
    SettingsRecord expected = record;
    expected.resumeStateSize[0] = 3;
    expected.resumeStateSize[1] = 5;
    // The stamp is cleared on loading, while the check word stays as read from the file.
    expected.saveStamp = 0;
    expected.checkWord = U32At(file, 444);
    EXPECT_TRUE(SameRecord(expected, g_settings));
    EXPECT_EQ(std::vector<uint8_t>({'a', 'b', 'c'}), g_resumeBlobs[0]);
    EXPECT_EQ(std::vector<uint8_t>({'1', '2', '3', '4', '5'}), g_resumeBlobs[1]);
}

TEST_F(SettingsTest, AnyChangedByteIsRefused) {
    const std::vector<uint8_t> file = FileOf(SampleRecord(), 7);
    for (size_t at = 0; at < 448; ++at) {
        std::vector<uint8_t> changed = file;
        changed[at] ^= 0x10;
        // The value 5 differs from the one in the file, so a refused load that had already copied
        // the record would show.
        g_settings.masterVolume = 5;
        EXPECT_FALSE(LoadSettings(changed.data(), changed.size())) << "offset " << at;
        EXPECT_EQ(5u, g_settings.masterVolume) << "record replaced at offset " << at;
    }
}

TEST_F(SettingsTest, TwoSavesDifferButLoadAlike) {
    const SettingsRecord record = SampleRecord();
    const std::vector<uint8_t> first = FileOf(record, 1000);
    const std::vector<uint8_t> second = FileOf(record, 2000);
    // The stamp alone differs, but it changes the hash, and through the XOR the hash changes the
    // stored words.
    EXPECT_NE(first, second);
    ASSERT_TRUE(LoadSettings(first.data(), first.size()));
    SettingsRecord a = g_settings;
    ASSERT_TRUE(LoadSettings(second.data(), second.size()));
    SettingsRecord b = g_settings;
    EXPECT_EQ(0u, a.saveStamp);
    // The check words differ because of the stamps, so they are left out of the comparison.
    a.checkWord = b.checkWord = 0;
    EXPECT_TRUE(SameRecord(a, b));
}

TEST_F(SettingsTest, LayoutTagZeroResetsBothKeyboards) {
    SettingsRecord old = SampleRecord();
    // A zero tag marks a file from before the present key layout. Loading it replaces the
    // keyboards of both games with the defaults, whatever they held, here 5 in each slot.
    memset(old.layoutTag, 0, 4);
    for (int game = 0; game < 2; ++game) {
        for (uint32_t& slot : old.keyboard[game])
            slot = 5;
    }
    const std::vector<uint8_t> file = FileOf(old);
    ASSERT_TRUE(LoadSettings(file.data(), file.size()));
    EXPECT_EQ(0, memcmp(g_settings.layoutTag, "WIN", 4));
    // Spot checks of the two default records.
    EXPECT_EQ(17u, g_settings.keyboard[0][0]);   // W, Up of key set 100
    EXPECT_EQ(284u, g_settings.keyboard[0][15]); // keypad Enter, Y of key set 101
    EXPECT_EQ(41u, g_settings.keyboard[0][18]);  // grave, first game's L
    EXPECT_EQ(0u, g_settings.keyboard[0][24]);
    EXPECT_EQ(50u, g_settings.keyboard[1][10]); // M, B of the second game
    EXPECT_EQ(78u, g_settings.keyboard[1][25]); // keypad +, Select of key set 101

    // The next save stores the tag.
    const std::vector<uint8_t> resaved = FileOf(g_settings);
    // The XOR with the check word brings back the plain tag: the bytes 57, 49, 4E and 00 are "WIN"
    // with its zero, read as a little-endian number.
    EXPECT_EQ(U32At(resaved, 12) ^ U32At(resaved, 444), 0x004E4957u);
}

TEST_F(SettingsTest, ResetKeyboardOfOneGameLeavesTheOther) {
    // Clearing sets all slots to 0xFFFFFFFF, a value that the defaults checked here do not use, so
    // it shows which keyboard was written.
    ClearKeyboardConfig(g_settings.keyboard[0]);
    ClearKeyboardConfig(g_settings.keyboard[1]);
    ResetKeyboardConfig(1);
    for (uint32_t slot : g_settings.keyboard[0])
        EXPECT_EQ(0xFFFFFFFFu, slot);
    EXPECT_EQ(17u, g_settings.keyboard[1][0]);
    ResetKeyboardConfig(7); // unknown game: nothing written
    for (uint32_t slot : g_settings.keyboard[0])
        EXPECT_EQ(0xFFFFFFFFu, slot);
}

// The file image of `record` with its two resume-state sizes forged as a foreign writer could
// (the check recomputed), followed by `stateBytes` bytes of 0x42.
std::vector<uint8_t> FileWithStateSizes(SettingsRecord record, uint32_t size0, uint32_t size1,
                                        size_t stateBytes) {
    std::vector<uint8_t> file = FileOf(record);
    std::vector<uint8_t> plain(file.begin(), file.begin() + 448);
    const uint32_t oldCheck = U32At(plain, 444);
    for (size_t at = 8; at <= 440; at += 4) {
        const uint32_t v = U32At(plain, at) ^ oldCheck;
        memcpy(plain.data() + at, &v, 4);
    }
    memcpy(plain.data() + 48, &size0, 4);
    memcpy(plain.data() + 52, &size1, 4);
    const uint32_t check = Fnv1a(plain.data(), 444);
    for (size_t at = 8; at <= 440; at += 4) {
        const uint32_t v = U32At(plain, at) ^ check;
        memcpy(plain.data() + at, &v, 4);
    }
    memcpy(plain.data() + 444, &check, 4);
    plain.resize(448 + stateBytes, 0x42);
    return plain;
}

TEST_F(SettingsTest, FilesShorterThanTheRecordAreRefused) {
    const std::vector<uint8_t> good = FileOf(SampleRecord(), 1, "abc", "de");
    for (size_t length = 0; length < 448; ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        EXPECT_FALSE(LoadSettings(cut.data(), cut.size())) << "length " << length;
    }
    EXPECT_FALSE(LoadSettings(nullptr, 448));
}

// A record that checks is kept whatever the length of the file; a resume state is kept only when
// it lies inside the file and fits a state buffer.
TEST_F(SettingsTest, ARecordThatChecksIsKeptAndOnlyTheStatesThatDoNotFitAreDropped) {
    struct Case {
        uint32_t size0;
        uint32_t size1;
        size_t stateBytes;
        bool kept0;
        bool kept1;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, true, true},
        {3, 5, 8, true, true},
        {3, 5, 24, true, true}, // 16 bytes after both states are ignored
        {3, 5, 7, true, false}, // one byte short
        {3, 5, 2, false, false},
        {0, 0, 4 << 20, true, true},
        {0xFFFFFFF0u, 0x20, 16, false, false}, // sizes whose sum wraps in 32 bits
        {0x80001, 0, 0x80001, false, true},    // one above a state buffer
        {0x80000, 0x80000, 0x100000, true, true},
        {0x80000, 0x80000, 0x100000 - 1000, true, false}, // 1000 bytes short
        {1, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SettingsRecord record = SampleRecord();
        record.resumeWord[0] = 2;
        record.resumeWord[1] = 3;
        const std::vector<uint8_t> file =
            FileWithStateSizes(record, c.size0, c.size1, c.stateBytes);
        const std::string label = std::to_string(c.size0) + " " + std::to_string(c.size1) + " " +
                                  std::to_string(c.stateBytes);
        g_settings = DefaultSettings();
        ASSERT_TRUE(LoadSettings(file.data(), file.size())) << label;
        EXPECT_EQ(123456u, g_settings.bestScore[0]) << label;
        EXPECT_EQ(0x5A5A5u, g_settings.achievementMask) << label;
        EXPECT_EQ(77u, g_settings.achievementProgress[18]) << label;
        EXPECT_EQ(c.kept0 ? 2u : 0xFFFFFFFFu, g_settings.resumeWord[0]) << label;
        EXPECT_EQ(c.kept1 ? 3u : 0xFFFFFFFFu, g_settings.resumeWord[1]) << label;
        EXPECT_EQ(c.kept0 ? c.size0 : 0u, g_resumeBlobs[0].size()) << label;
        EXPECT_EQ(c.kept1 ? c.size1 : 0u, g_resumeBlobs[1].size()) << label;
    }
}

TEST_F(SettingsTest, AFileOfAnotherVersionIsRefusedAndTheLogSaysWhich) {
    std::vector<uint8_t> file = FileOf(SampleRecord());
    const uint32_t other = 0xFFFF0011u;
    memcpy(file.data() + 4, &other, 4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSettings(file.data(), file.size()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("version 0xFFFF0011")) << log;
}

TEST_F(SettingsTest, ForeignValuesAreClampedOnLoad) {
    SettingsRecord odd = SampleRecord();
    odd.language = 7;
    odd.currentGame = 5;
    odd.clientWidth = 0;
    odd.clientHeight = 0;
    // The file is built with a correct check word, so these values are corrected one by one on
    // loading and do not make it refuse the file.
    const std::vector<uint8_t> file = FileOf(odd);
    ASSERT_TRUE(LoadSettings(file.data(), file.size()));
    EXPECT_EQ(-1, g_settings.language);
    EXPECT_EQ(0u, g_settings.currentGame);
    EXPECT_EQ(1280u, g_settings.clientWidth);
    EXPECT_EQ(720u, g_settings.clientHeight);
}

class SettingsFileTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        m_root = fs::temp_directory_path() / ("hd_settings_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        // The folder is named but not created: a first start has none, and the save must make it.
        g_rwPath = (m_root / "user").string() + "/";
    }
    void TearDown() override {
        fs::remove_all(m_root);
        g_rwPath = "g_rwPath";
        // The entries point into m_blob, which goes away with the fixture.
        g_archiveIndex.clear();
        SettingsTest::TearDown();
    }
    // An archive holding the given default settings file (none when empty).
    void UseArchiveDefault(const std::vector<uint8_t>& defaults) {
        // The ROM entry is always there, so the archive is valid and not empty even when it has no
        // default settings.
        std::vector<PackEntry> entries = {{"roms/quovels.rom", {1, 2, 3}}};
        if (!defaults.empty()) entries.push_back({"quovels.cfg", defaults});
        std::string error;
        ASSERT_TRUE(PackArchive(entries, m_blob, error));
        BuildArchiveIndex(m_blob.data(), m_blob.size(), nullptr, 0);
    }
    void WriteUserFile(const std::vector<uint8_t>& bytes) {
        fs::create_directories(m_root / "user");
        std::ofstream(m_root / "user/quovels.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Inside this class the name hides the DataFile flag UserFile.
    fs::path UserFile() const { return m_root / "user/quovels.cfg"; }

    fs::path m_root;
    std::vector<uint8_t> m_blob;
};

TEST_F(SettingsFileTest, FirstStartLoadsTheArchiveDefaultAndSavesToTheUserFolder) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    LoadSettingsAtStartUp();
    ASSERT_NE(nullptr, g_settingsFile);
    // Start-up finds no user file and takes the default from the archive. The file object still
    // carries the user path, so the save below writes there, and the second start reads from disk.
    EXPECT_TRUE(g_settingsFile->fromArchive);
    EXPECT_EQ(0, memcmp(g_settings.layoutTag, "WIN", 4)); // migrated on first load
    g_settings.masterVolume = 1234;
    ASSERT_EQ(0, SaveSettings());
    EXPECT_EQ(448, fs::file_size(UserFile()));

    g_settings = DefaultSettings();
    LoadSettingsAtStartUp();
    EXPECT_FALSE(g_settingsFile->fromArchive);
    EXPECT_EQ(1234u, g_settings.masterVolume);
}

TEST_F(SettingsFileTest, RefusedUserFileIsMovedAsideAndTheExitSaveWritesANewOne) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    std::vector<uint8_t> broken = FileOf(SampleRecord());
    broken[100] ^= 1;
    WriteUserFile(broken);

    LoadSettingsAtStartUp();
    EXPECT_FALSE(fs::exists(UserFile()));
    EXPECT_EQ(broken, ReadFileBytes(m_root / "user/quovels.cfg.bad"));
    EXPECT_EQ(32768u, g_settings.masterVolume); // the archive default
    // What this run changes reaches a new settings file.
    g_settings.masterVolume = 777;
    g_resumeBlobs[1] = {5, 6, 7};
    ASSERT_EQ(0, SaveSettings());
    g_settings = DefaultSettings();
    LoadSettingsAtStartUp();
    EXPECT_FALSE(g_settingsFile->fromArchive);
    EXPECT_EQ(777u, g_settings.masterVolume);
    EXPECT_EQ(std::vector<uint8_t>({5, 6, 7}), g_resumeBlobs[1]);
    EXPECT_EQ(broken, ReadFileBytes(m_root / "user/quovels.cfg.bad"));
}

// Each refusal keeps its file under a new name; an older copy is never replaced. With every name
// taken the refused file stays where it is and nothing is saved over it.
TEST_F(SettingsFileTest, RefusedFilesAreKeptUnderNewNamesAndNeverOverAnOlderCopy) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    const std::vector<std::string> copies = {"quovels.cfg.bad", "quovels.cfg.bad.1",
                                             "quovels.cfg.bad.2", "quovels.cfg.bad.3",
                                             "quovels.cfg.bad.4"};
    std::vector<std::vector<uint8_t>> refused;
    for (size_t i = 0; i <= copies.size(); ++i) {
        std::vector<uint8_t> broken = FileOf(SampleRecord(), static_cast<uint32_t>(i));
        broken[200] ^= 1;
        refused.push_back(broken);
        WriteUserFile(broken);
        LoadSettingsAtStartUp();
        EXPECT_EQ(32768u, g_settings.masterVolume) << i;
        for (size_t kept = 0; kept < copies.size() && kept <= i; ++kept) {
            EXPECT_EQ(refused[kept], ReadFileBytes(m_root / "user" / copies[kept]))
                << copies[kept] << " after refusal " << i;
        }
        if (i < copies.size()) {
            EXPECT_FALSE(fs::exists(UserFile())) << i;
            ASSERT_EQ(0, SaveSettings()) << i;
        }
    }
    // The sixth refused file is left in place and saving says why.
    std::string reason;
    EXPECT_EQ(-1, SaveGivingTheReason(reason));
    EXPECT_EQ(refused.back(), ReadFileBytes(UserFile()));
    // The names of the first and the last copy, in English by default.
    const std::string file = UserFile().string();
    EXPECT_NE(std::string::npos, reason.find("(" + file + ".bad to " + file + ".bad." +
                                             std::to_string(kKeptCopies - 1) + ")"))
        << reason;
    EXPECT_EQ(copies.size() + 1,
              static_cast<size_t>(std::distance(fs::directory_iterator(m_root / "user"), {})));
}

// A file larger than any settings file is refused from its size: its bytes are never read.
TEST_F(SettingsFileTest, AFileLargerThanAnySettingsFileIsRefusedUnread) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    for (const uint64_t size : {kLargestSettingsFile + 1, uint64_t{1} << 30}) {
        fs::remove_all(m_root / "user");
        fs::create_directories(m_root / "user");
        { std::ofstream(UserFile(), std::ios::binary) << "sparse"; }
        fs::resize_file(UserFile(), size); // sparse: no disk space taken
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        LoadSettingsAtStartUp();
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << size; // KiB
        EXPECT_TRUE(g_settingsFile->fromArchive) << size;
        EXPECT_EQ(32768u, g_settings.masterVolume) << size;
        EXPECT_FALSE(fs::exists(UserFile())) << size;
        EXPECT_EQ(size, fs::file_size(m_root / "user/quovels.cfg.bad")) << size;
        EXPECT_EQ(0, SaveSettings()) << size;
        EXPECT_EQ(448u, fs::file_size(UserFile())) << size;
    }
}

// A file whose record checks but whose length disagrees with its states keeps its scores and
// achievements through start-up, and is not refused.
TEST_F(SettingsFileTest, AShortOrALongFileKeepsItsRecord) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    SettingsRecord record = SampleRecord();
    record.resumeWord[0] = record.resumeWord[1] = 1;
    const std::string state0(3000, 'a'), state1(2000, 'b');
    const std::vector<uint8_t> whole = FileOf(record, 5, state0, state1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool secondKept;
    };
    std::vector<uint8_t> longer = whole;
    longer.insert(longer.end(), 16, 0xEE);
    const std::vector<Case> cases = {
        {"1000 bytes short", {whole.begin(), whole.end() - 1000}, false},
        {"16 bytes appended", longer, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_root / "user");
        WriteUserFile(c.bytes);
        g_settings = DefaultSettings();
        LoadSettingsAtStartUp();
        EXPECT_FALSE(g_settingsFile->fromArchive) << c.name;
        EXPECT_FALSE(fs::exists(m_root / "user/quovels.cfg.bad")) << c.name;
        EXPECT_EQ(123456u, g_settings.bestScore[0]) << c.name;
        EXPECT_EQ(0x5A5A5u, g_settings.achievementMask) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(state0.begin(), state0.end()), g_resumeBlobs[0]) << c.name;
        EXPECT_EQ(c.secondKept ? 1u : 0xFFFFFFFFu, g_settings.resumeWord[1]) << c.name;
        EXPECT_EQ(c.secondKept ? state1.size() : 0u, g_resumeBlobs[1].size()) << c.name;
    }
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    fs::create_directories(m_root / "user");
    // Something that exists at the settings path but does not read: a folder, a pipe, a link
    // to itself, and (when not running as root, who reads anything) a file without read
    // permission.
    enum Kind {
        Folder,
        Pipe,
        LinkLoop,
        NoPermission
    };
    for (Kind kind : {Folder, Pipe, LinkLoop, NoPermission}) {
        fs::remove_all(UserFile());
        const std::vector<uint8_t> kept = FileOf(SampleRecord());
        if (kind == Folder) {
            fs::create_directory(UserFile());
        } else if (kind == LinkLoop) {
            fs::create_symlink(UserFile().filename(), UserFile());
        } else if (kind == Pipe) {
            ASSERT_EQ(0, mkfifo(UserFile().c_str(), 0600));
        } else {
            if (geteuid() == 0) continue;
            WriteUserFile(kept);
            fs::permissions(UserFile(), fs::perms::none);
        }
        LoadSettingsAtStartUp();
        EXPECT_EQ(32768u, g_settings.masterVolume) << kind; // the defaults run
        g_settings.masterVolume = 5;
        EXPECT_EQ(-1, SaveSettings()) << kind;
        EXPECT_TRUE(fs::exists(fs::symlink_status(UserFile()))) << kind;
        EXPECT_FALSE(fs::exists(m_root / "user/quovels.cfg.bad")) << kind;
        if (kind == NoPermission) {
            fs::permissions(UserFile(), fs::perms::owner_all);
            EXPECT_EQ(kept.size(), fs::file_size(UserFile()));
        }
        fs::remove_all(UserFile());
    }
}

// Temporaries of either name are removed at start-up, links among them as links; a save never
// writes through a link at a temporary's name.
TEST_F(SettingsFileTest, TemporariesLeftBehindAreRemovedAndNoLinkIsFollowed) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    WriteUserFile(FileOf(SampleRecord()));
    const fs::path outside = m_root / "outside.txt";
    std::ofstream(outside) << "not the program's";
    std::ofstream(m_root / "user/quovels.cfg.tmp") << "half a save";
    std::ofstream(m_root / "user/quovels.cfg.tmp.Ab12Cd") << "half a save";
    fs::create_symlink(outside, m_root / "user/quovels.cfg.tmp.zz9ZZ9");
    fs::create_symlink(m_root / "missing", m_root / "user/quovels.cfg.tmp.dangle");
    LoadSettingsAtStartUp();
    EXPECT_EQ(123456u, g_settings.bestScore[0]); // the real file loaded
    EXPECT_EQ(std::vector<fs::path>{UserFile()}, Entries(m_root / "user"));
    EXPECT_EQ("not the program's", ReadText(outside));

    // A link put at the old fixed name while running is not written through.
    fs::create_symlink(outside, m_root / "user/quovels.cfg.tmp");
    g_settings.masterVolume = 99;
    ASSERT_EQ(0, SaveSettings());
    EXPECT_EQ("not the program's", ReadText(outside));
    EXPECT_FALSE(fs::is_symlink(UserFile()));
    EXPECT_TRUE(fs::is_symlink(m_root / "user/quovels.cfg.tmp"));
    g_settings = DefaultSettings();
    LoadSettingsAtStartUp();
    EXPECT_EQ(99u, g_settings.masterVolume);
    EXPECT_EQ(std::vector<fs::path>{UserFile()}, Entries(m_root / "user"));
}

// A settings file that is a link (into a synced folder) stays a link: the save goes where it
// points, and a refused file is kept there too.
TEST_F(SettingsFileTest, ASettingsFileThatIsALinkIsSavedWhereItPoints) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    const fs::path synced = m_root / "synced/settings.bin";
    fs::create_directories(synced.parent_path());
    fs::create_directories(m_root / "user");
    const std::vector<uint8_t> stored = FileOf(SampleRecord());
    std::ofstream(synced, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
    fs::create_symlink("../synced/settings.bin", UserFile());

    LoadSettingsAtStartUp();
    EXPECT_EQ(123456u, g_settings.bestScore[0]);
    g_settings.masterVolume = 4321;
    ASSERT_EQ(0, SaveSettings());
    ASSERT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_EQ("../synced/settings.bin", fs::read_symlink(UserFile()).string());
    EXPECT_EQ(std::vector<fs::path>{synced}, Entries(synced.parent_path()));
    g_settings = DefaultSettings();
    LoadSettingsAtStartUp();
    EXPECT_EQ(4321u, g_settings.masterVolume);

    // Refused: the copy is kept beside the file behind the link, and the next save puts a new
    // file there.
    std::vector<uint8_t> broken = ReadFileBytes(synced);
    broken[300] ^= 1;
    std::ofstream(synced, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
    LoadSettingsAtStartUp();
    EXPECT_EQ(32768u, g_settings.masterVolume);
    EXPECT_EQ(broken, ReadFileBytes(synced.string() + ".bad"));
    ASSERT_EQ(0, SaveSettings());
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_EQ(448u, fs::file_size(synced));
}

// A run that refuses the file behind a link and ends before its first save leaves the link
// pointing at nothing: the next start runs on the defaults, and its save puts the file back where
// the link points.
TEST_F(SettingsFileTest, ALinkLeftPointingAtNothingIsSavedThroughAgain) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    const fs::path synced = m_root / "synced/quovels.cfg";
    fs::create_directories(synced.parent_path());
    fs::create_directories(m_root / "user");
    std::vector<uint8_t> broken = FileOf(SampleRecord());
    broken[300] ^= 1;
    std::ofstream(synced, std::ios::binary)
        .write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
    fs::create_symlink(synced, UserFile());

    LoadSettingsAtStartUp(); // this run ends without saving
    EXPECT_EQ(broken, ReadFileBytes(synced.string() + ".bad"));
    ASSERT_FALSE(fs::exists(synced));

    for (int start = 0; start < 2; ++start) {
        g_settings = DefaultSettings();
        LoadSettingsAtStartUp();
        EXPECT_FALSE(g_settingsFile->unreadable) << start;
        EXPECT_EQ(start == 0 ? 32768u : 2468u, g_settings.masterVolume) << start;
        g_settings.masterVolume = 2468;
        std::string reason;
        ASSERT_EQ(0, SaveGivingTheReason(reason)) << reason;
        ASSERT_TRUE(fs::is_symlink(UserFile())) << start;
        EXPECT_EQ(synced, fs::read_symlink(UserFile())) << start;
        EXPECT_EQ(448u, fs::file_size(synced)) << start;
    }
    EXPECT_EQ(broken, ReadFileBytes(synced.string() + ".bad"));
}

// Every save that cannot happen says why to the receiver.
TEST_F(SettingsFileTest, AFailedSaveGivesItsReason) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    static std::vector<std::string> told;
    told.clear();
    SetSaveFailureReceiver([](const std::string& reason) { told.push_back(reason); });
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const std::string file = UserFile().string();
    const std::vector<Case> cases = {
        {"a folder in place of the file", [&] { fs::create_directories(UserFile()); },
         file + " could not be read when the program started and was left as it is."},
        {"a file in place of the user folder",
         [&] { std::ofstream(m_root / "user") << "not a folder"; },
         (m_root / "user").string() + ": Not a directory"},
        {"no user folder", [] { g_rwPath = "g_rwPath"; },
         "No folder was found for your files: set HOME to your home folder."},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_root / "user");
        c.arrange();
        LoadSettingsAtStartUp();
        told.clear();
        EXPECT_EQ(-1, SaveSettings()) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.reason}, told) << c.name;
        g_rwPath = (m_root / "user").string() + "/";
    }
    // The reason is in the language in effect.
    SetLanguage(3);
    fs::remove_all(m_root / "user");
    fs::create_directories(UserFile());
    LoadSettingsAtStartUp();
    told.clear();
    EXPECT_EQ(-1, SaveSettings());
    EXPECT_EQ(std::vector<std::string>{file + " konnte beim Programmstart nicht gelesen werden und "
                                              "wurde unverändert gelassen."},
              told);
    SetLanguage(-1);
    SetSaveFailureReceiver(nullptr);
}

TEST_F(SettingsFileTest, MissingOrRefusedArchiveDefaultFallsBackToBuiltInDefaults) {
    std::vector<uint8_t> brokenDefault = FileOf(DefaultSettings(), 0);
    brokenDefault[200] ^= 1;
    // The empty vector means that the archive has no default at all; the other one is present but
    // fails its check.
    for (const std::vector<uint8_t>& archiveDefault : {std::vector<uint8_t>{}, brokenDefault}) {
        UseArchiveDefault(archiveDefault);
        // A value different from the default shows that start-up really sets the record again.
        g_settings.masterVolume = 9;
        LoadSettingsAtStartUp();
        ASSERT_NE(nullptr, g_settingsFile);
        EXPECT_TRUE(g_settingsFile->fromArchive);
        EXPECT_EQ(32768u, g_settings.masterVolume);
        // The built-in record starts without keys and with a zero tag, so the 17 shows that it
        // goes through the same keyboard set-up as a loaded file.
        EXPECT_EQ(17u, g_settings.keyboard[0][0]);
        // Without a user file the defaults are saved to the user folder as usual.
        ASSERT_EQ(0, SaveSettings());
        EXPECT_TRUE(fs::exists(UserFile()));
        // The next round must again start without a user file.
        fs::remove(UserFile());
    }

    // A refused user file and a refused default: defaults, and the loop ends.
    WriteUserFile(brokenDefault);
    LoadSettingsAtStartUp();
    EXPECT_EQ(32768u, g_settings.masterVolume);
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(SettingsFileTest, SaveWritesTheRecordAndBothResumeBlobs) {
    UseArchiveDefault(FileOf(DefaultSettings(), 0));
    LoadSettingsAtStartUp();
    g_settings.clientWidth = 800;
    g_resumeBlobs[0] = {1, 2, 3, 4};
    g_resumeBlobs[1] = {9, 8};
    ASSERT_EQ(0, SaveSettings());
    EXPECT_EQ(448 + 4 + 2, fs::file_size(UserFile()));

    // The globals are emptied so that what is compared below can come only from the file.
    g_settings = DefaultSettings();
    g_resumeBlobs[0].clear();
    g_resumeBlobs[1].clear();
    LoadSettingsAtStartUp();
    EXPECT_EQ(800u, g_settings.clientWidth);
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4}), g_resumeBlobs[0]);
    EXPECT_EQ(std::vector<uint8_t>({9, 8}), g_resumeBlobs[1]);

    // A blob larger than a state buffer is not written.
    g_resumeBlobs[0].assign(kResumeStateCapacity + 1, 7);
    ASSERT_EQ(0, SaveSettings());
    LoadSettingsAtStartUp();
    EXPECT_TRUE(g_resumeBlobs[0].empty());
    EXPECT_EQ(std::vector<uint8_t>({9, 8}), g_resumeBlobs[1]);
}

} // namespace
