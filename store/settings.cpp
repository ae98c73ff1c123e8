#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "store/store.h"
#include "store/user_file.h"

// The record is copied to and from the file as raw bytes, so a field that moves changes the file
// format. These checks turn such a move into a build error.
static_assert(offsetof(SettingsRecord, saveStamp) == 8);
static_assert(offsetof(SettingsRecord, clientWidth) == 24);
static_assert(offsetof(SettingsRecord, resumeWord) == 40);
static_assert(offsetof(SettingsRecord, resumeStateSize) == 48);
static_assert(offsetof(SettingsRecord, levelEntered) == 56);
static_assert(offsetof(SettingsRecord, reserved1) == 60);
static_assert(offsetof(SettingsRecord, masterVolume) == 68);
static_assert(offsetof(SettingsRecord, language) == 72);
static_assert(offsetof(SettingsRecord, lastPassword) == 76);
static_assert(offsetof(SettingsRecord, bestScore) == 92);
static_assert(offsetof(SettingsRecord, achievementMask) == 100);
static_assert(offsetof(SettingsRecord, achievementProgress) == 104);
static_assert(offsetof(SettingsRecord, keyboard) == 232);
static_assert(offsetof(SettingsRecord, tailTag) == 440);
static_assert(offsetof(SettingsRecord, checkWord) == 444);

static constexpr uint32_t kVersion = 0xFFFF0010u;
// The hash covers the bytes before the check word, which sits at 444 and cannot cover itself.
static constexpr uint32_t kCheckedBytes = 444;
// The scrambled words run from byte 8 up to and including the tail tag at 440.
static constexpr uint32_t kScrambleBegin = 8;
static constexpr uint32_t kScrambleEnd = 444;

SettingsRecord DefaultSettings() {
    SettingsRecord r;
    memset(&r, 0, sizeof(r));
    memcpy(r.headTag, ".EMU", 4);
    r.version = kVersion;
    r.windowX = 0x7FFFFFFF;
    r.windowY = 0x7FFFFFFF;
    r.clientWidth = 1280;
    r.clientHeight = 720;
    r.resumeWord[0] = r.resumeWord[1] = kNoResume;
    r.reserved1 = 1;
    r.reserved2 = 2;
    r.masterVolume = 32768;
    r.language = -1;
    ClearKeyboardConfig(r.keyboard[0]);
    ClearKeyboardConfig(r.keyboard[1]);
    memcpy(r.tailTag, "UME.", 4);
    return r;
}

SettingsRecord g_settings = DefaultSettings();

namespace {

// The record as it was last loaded or written: what a game changes is compared against it.
SettingsRecord s_stored = DefaultSettings();

} // namespace
std::vector<uint8_t> g_resumeBlobs[2];
std::unique_ptr<DataFile> g_settingsFile;

// Copies the bytes because p need not be aligned for a 32-bit read.
static uint32_t ReadU32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

// XOR with the same word twice restores the input, so this one function both scrambles and
// unscrambles. It changes (444 - 8) / 4 = 109 words and leaves the head tag, the version and the
// check word readable.
static void ScrambleWords(uint8_t* record, uint32_t word) {
    for (uint32_t at = kScrambleBegin; at < kScrambleEnd; at += 4) {
        const uint32_t value = ReadU32(record + at) ^ word;
        memcpy(record + at, &value, 4);
    }
}

std::vector<uint8_t> BuildSettingsFile(const SettingsRecord& record, uint32_t stamp,
                                       const uint8_t* state0, size_t size0, const uint8_t* state1,
                                       size_t size1) {
    // Sizes and stamp go into a copy, so the caller's record stays as it was.
    SettingsRecord plain = record;
    plain.resumeStateSize[0] = static_cast<uint32_t>(size0);
    plain.resumeStateSize[1] = static_cast<uint32_t>(size1);
    plain.saveStamp = stamp;
    std::vector<uint8_t> file(kSettingsSize + size0 + size1);
    memcpy(file.data(), &plain, kSettingsSize);
    // The order matters: hash the plain bytes, scramble with the result, then store the check word
    // over whatever the record held there. Hashing after the scrambling would make LoadSettings
    // refuse the file.
    const uint32_t check = Fnv1a(file.data(), kCheckedBytes);
    ScrambleWords(file.data(), check);
    memcpy(file.data() + kCheckedBytes, &check, 4);
    // An empty state may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size0 != 0) memcpy(file.data() + kSettingsSize, state0, size0);
    if (size1 != 0) memcpy(file.data() + kSettingsSize + size0, state1, size1);
    return file;
}

// Values only a foreign writer could store would index tables out of range: reset them.
static void ClampLoadedRecord(SettingsRecord& r) {
    if (r.language < -1 || r.language > 4) {
        DebugLog("Settings: language %d out of range, following the system.", r.language);
        r.language = -1;
    }
    // The field is unsigned, so a stored -1 shows up as a huge number and is caught here too.
    if (r.currentGame > 1) {
        DebugLog("Settings: current game %u out of range, using 0.", r.currentGame);
        r.currentGame = 0;
    }
    // One bad side resets both: 1280x100 becomes 1280x720, not a mix of old and new.
    if (r.clientWidth < 320 || r.clientHeight < 180 || r.clientWidth > 16384 ||
        r.clientHeight > 16384) {
        DebugLog("Settings: window size %ux%u out of range, using 1280x720.", r.clientWidth,
                 r.clientHeight);
        r.clientWidth = 1280;
        r.clientHeight = 720;
    }
}

// A resume state is kept only when its bytes lie inside the file and fit a state buffer; a
// dropped one gets size 0 and no resume word. The record, which checked, is kept whatever its
// states.
static void DropStatesThatDoNotFit(SettingsRecord& record, uint64_t count) {
    const uint64_t size[2] = {record.resumeStateSize[0], record.resumeStateSize[1]};
    const uint64_t end[2] = {kSettingsSize + size[0], kSettingsSize + size[0] + size[1]};
    bool dropped[2] = {};
    for (int game = 0; game < 2; ++game) {
        dropped[game] = size[game] > kResumeStateCapacity || (size[game] != 0 && end[game] > count);
        if (dropped[game]) {
            record.resumeStateSize[game] = 0;
            record.resumeWord[game] = kNoResume;
        }
    }
    if (dropped[0] || dropped[1] || end[1] != count) {
        DebugLog("Settings: resume states of %llu and %llu bytes in a file of %llu: %s; the rest "
                 "of the record is kept.",
                 static_cast<unsigned long long>(size[0]), static_cast<unsigned long long>(size[1]),
                 static_cast<unsigned long long>(count),
                 dropped[0] && dropped[1] ? "both states dropped"
                 : dropped[0]             ? "the first game's state dropped"
                 : dropped[1]             ? "the second game's state dropped"
                                          : "the bytes after them are ignored");
    }
}

bool LoadSettings(const uint8_t* bytes, size_t count) {
    if (bytes == nullptr || count < kSettingsSize) return false;
    if (memcmp(bytes, ".EMU", 4) != 0) return false;
    if (ReadU32(bytes + 4) != kVersion) {
        DebugLog("Settings: the file is of version 0x%08X; this program reads version 0x%08X.",
                 ReadU32(bytes + 4), kVersion);
        return false;
    }
    const uint32_t check = ReadU32(bytes + kCheckedBytes);
    uint8_t plain[kSettingsSize];
    memcpy(plain, bytes, kSettingsSize);
    ScrambleWords(plain, check);
    if (memcmp(plain + 440, "UME.", 4) != 0 || Fnv1a(plain, kCheckedBytes) != check) {
        return false;
    }
    SettingsRecord record;
    memcpy(&record, plain, kSettingsSize);
    // The check word does not cover the states: their sizes must fit the file and a buffer.
    const uint64_t firstSize = record.resumeStateSize[0];
    DropStatesThatDoNotFit(record, count);

    ClampLoadedRecord(record);
    g_settings = record;
    s_stored = record;
    if (ReadU32(reinterpret_cast<const uint8_t*>(g_settings.layoutTag)) == 0) {
        memcpy(g_settings.layoutTag, "WIN", 4);
        ResetKeyboardConfig(0);
        ResetKeyboardConfig(1);
    }
    g_settings.saveStamp = 0;
    // The second state starts after the first one's declared bytes, kept or not.
    const uint8_t* states = bytes + kSettingsSize;
    g_resumeBlobs[0].assign(states, states + record.resumeStateSize[0]);
    g_resumeBlobs[1].clear();
    if (record.resumeStateSize[1] != 0) {
        const uint8_t* second = states + firstSize;
        g_resumeBlobs[1].assign(second, second + record.resumeStateSize[1]);
    }
    return true;
}

// Why this run saves nothing over the user's file, set at start-up: a text key with the path
// in place of its "%s", or the system's reason alone (key 0). No key and no reason: saves go on.
struct SaveRefusal {
    uint32_t key = 0;
    std::string path;
    std::string reason;
};

static SaveRefusal s_saveRefusal;
static SaveFailureReceiver s_saveFailureReceiver = nullptr;

// A refusal's text in the language in effect: its "%s" are the file, then the names of its first
// and its last kept copy.
static std::string RefusalText(uint32_t key, const std::string& path) {
    return FormatString(GetString(key).c_str(), path.c_str(), KeptCopyName(path, 0).c_str(),
                        KeptCopyName(path, kKeptCopies - 1).c_str());
}

void SetSaveFailureReceiver(SaveFailureReceiver receiver) {
    s_saveFailureReceiver = receiver;
}

int SaveSettings() {
    const uint8_t* states[2] = {};
    size_t sizes[2] = {};
    for (int game = 0; game < 2; ++game) {
        states[game] = g_resumeBlobs[game].data();
        sizes[game] = g_resumeBlobs[game].size();
        if (sizes[game] > kResumeStateCapacity) sizes[game] = 0;
    }
    const std::vector<uint8_t> file = BuildSettingsFile(g_settings, static_cast<uint32_t>(clock()),
                                                        states[0], sizes[0], states[1], sizes[1]);
    std::string why;
    if (s_saveRefusal.key != 0) {
        why = RefusalText(s_saveRefusal.key, s_saveRefusal.path);
    } else if (!s_saveRefusal.reason.empty()) {
        why = s_saveRefusal.reason;
    } else if (g_settingsFile == nullptr || (g_settingsFile->flags & UserFile) == 0 ||
               g_settingsFile->path.empty()) {
        why = GetString(kTextNoUserFolder);
    } else {
        // Out of memory keeps the old bytes, which are then saved again.
        g_settingsFile->Replace(file.data(), file.size());
        if (g_settingsFile->Save() == 0) {
            s_stored = g_settings;
            return 0;
        }
        why = g_settingsFile->saveError;
    }
    if (s_saveFailureReceiver != nullptr) s_saveFailureReceiver(why);
    return -1;
}

bool GameRecordChanged() {
    const SettingsRecord& a = g_settings;
    const SettingsRecord& b = s_stored;
    return a.achievementMask != b.achievementMask ||
           memcmp(a.achievementProgress, b.achievementProgress, sizeof a.achievementProgress) !=
               0 ||
           memcmp(a.bestScore, b.bestScore, sizeof a.bestScore) != 0 ||
           memcmp(a.lastPassword, b.lastPassword, sizeof a.lastPassword) != 0;
}

void SetCurrentGame(int game) {
    g_settings.currentGame = static_cast<uint32_t>(game);
}

float VolumeFromSetting(uint32_t stored) {
    return static_cast<float>(stored) / 65536.0f;
}

uint32_t VolumeSetting(float volume) {
    return uint32_t(volume * 65536.0f + 0.5f);
}

int CurrentGame() {
    return g_settings.currentGame == 1 ? 1 : 0;
}

void ClearKeyboardConfig(uint32_t (&record)[kKeyboardSlots]) {
    for (uint32_t& slot : record)
        slot = 0xFFFFFFFFu;
}

// A refused file from the user folder is moved aside under a free name; when none is free (or the
// move fails) it stays where it is and this run saves nothing over it.
static void KeepRefusedSettingsFile(const std::string& path) {
    // The file behind a link is the one refused; the link stays for the next save.
    std::string target;
    if (!ResolveLinks(path, target)) target = path;
    std::string kept;
    if (KeepRefusedFile(target, kept) == 0) {
        DebugLog("Settings: refused file moved to '%s'.", kept.c_str());
        return;
    }
    const int error = errno;
    if (error == EEXIST) {
        DebugLog("Settings: the refused '%s' stays where it is: its %d kept copies are all taken; "
                 "this run's settings are not saved.",
                 target.c_str(), kKeptCopies);
        s_saveRefusal = {kTextKeptCopiesTaken, target, {}};
    } else {
        DebugLog("Settings: cannot move the refused '%s' aside: %s; this run's settings are not "
                 "saved.",
                 target.c_str(), strerror(error));
        s_saveRefusal = {0, {}, SystemReason(target, error)};
    }
}

void LoadSettingsAtStartUp() {
    s_saveRefusal = {};
    g_settingsFile = std::make_unique<DataFile>("%s", "quovels.cfg", UserFile | InUserFolder,
                                                kLargestSettingsFile);
    const std::string path = g_settingsFile->path;
    if (path.empty()) {
        s_saveRefusal = {kTextNoUserFolder, {}, {}};
    } else {
        // A save cut short (power loss, a killed process) leaves its temporary behind, beside the
        // file or beside the file a link names.
        RemoveStaleTemporaries(path);
        std::string target;
        if (ResolveLinks(path, target) && target != path) RemoveStaleTemporaries(target);
    }
    if (g_settingsFile->unreadable) {
        // Never replace what cannot be read: run on the defaults and save nothing over it.
        DebugLog("Settings: '%s' exists but cannot be read; running on defaults, the file is left "
                 "as it is and this run's settings are not saved.",
                 path.c_str());
        s_saveRefusal = {kTextSettingsUnreadable, path, {}};
        g_settingsFile->path.clear();
    } else if (g_settingsFile->tooLarge) {
        DebugLog("Settings: '%s' is larger than any settings file (%llu bytes) and is refused "
                 "unread.",
                 path.c_str(), static_cast<unsigned long long>(kLargestSettingsFile));
    } else if (LoadSettings(g_settingsFile->data, g_settingsFile->size)) {
        return;
    }
    if (!path.empty() && (g_settingsFile->tooLarge || !g_settingsFile->fromArchive)) {
        // Keep the refused file for inspection; the saves write a new one.
        KeepRefusedSettingsFile(path);
        g_settingsFile =
            std::make_unique<DataFile>("%s", "quovels.cfg", UserFile | ArchiveOnly | InUserFolder);
        g_settingsFile->path = path;
    }
    if (g_settingsFile->fromArchive && LoadSettings(g_settingsFile->data, g_settingsFile->size)) {
        return;
    }
    // The archive's default is missing or refused: the built-in defaults stay in place.
    DebugLog("Settings: no valid default settings file, using built-in defaults.");
    g_settings = DefaultSettings();
    s_stored = g_settings;
    g_resumeBlobs[0].clear();
    g_resumeBlobs[1].clear();
    memcpy(g_settings.layoutTag, "WIN", 4);
    ResetKeyboardConfig(0);
    ResetKeyboardConfig(1);
}
