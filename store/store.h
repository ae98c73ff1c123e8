#pragma once

// Stored data of the program: the data archive and data files, the settings record and its file
// with the two resume states, the command-line options, the language and the localized texts,
// and the user and executable folders.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "stored formats are little-endian");

// ---------------------------------------------------------------------------------------------
// Data archive and data files

struct ArchiveEntry {
    std::string name; // folders separated by '\'
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The sorted index of both blobs; built once at start-up.
extern std::vector<ArchiveEntry> g_archiveIndex;

// Per-user folder and executable folder, each with a trailing '/' once set.
extern std::string g_rwPath;
extern std::string g_execPath;

// 32-bit FNV-1a.
uint32_t Fnv1a(const uint8_t* bytes, size_t count);

// Sets the folders and indexes blobs 1024 and 1025. Returns the second blob's parse result.
int InitArchive();

// Replaces the index with the entries of the two blobs, sorted by name. A blob that fails its
// checks contributes nothing. Returns the second blob's parse result.
int BuildArchiveIndex(const uint8_t* first, size_t firstSize, const uint8_t* second,
                      size_t secondSize);

// Fills `out` with the entries of one blob: 0, or -1 (and `out` empty, the reason in `reason`
// when given) when a hash does not match or any length, name or offset does not fit in the
// blob.
[[nodiscard]] int ParseArchive(const uint8_t* blob, size_t blobSize, std::vector<ArchiveEntry>& out,
                               std::string* reason = nullptr);

// Why the program cannot start from the archive indexed last (a blob refused, or an entry that
// start-up needs missing); empty when it can.
std::string ArchiveProblem();

// The index entry with exactly this name, or null.
const ArchiveEntry* FindArchiveEntry(const std::string& name);

// Opens with "rb" for mode 0 and "wb" for mode 1.
FILE* OpenFile(const std::string& path, int mode);

constexpr size_t kSplitEnd = ~size_t(0);

// The offsets at which the folders of `path` end: [0, each separator, kSplitEnd].
void SplitPath(const std::string& path, std::vector<size_t>& positions);

enum DataFileFlags : uint8_t {
    UserFile = 1,
    ArchiveOnly = 2,
    InUserFolder = 4,
    InExeFolder = 8,
};

// A named file loaded whole: from disk when present there, else from the archive.
class DataFile final {
public:
    // A disk file larger than `diskSizeLimit` is not read (`tooLarge`).
    DataFile(const char* format, const char* argument, uint8_t flags,
             uint64_t diskSizeLimit = UINT64_MAX);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Writes data/size to path, creating missing folders; the old file is replaced only by a
    // complete new one, written beside it under a new name. A path that is a link is saved
    // where the link points. 0 on success, -1 on any failure (`saveError` says why) or without
    // UserFile.
    int Save();

    // Replaces the bytes with an owned copy; false (bytes unchanged) when memory runs out.
    bool Replace(const uint8_t* bytes, size_t count);

    uint8_t flags = 0;
    bool owned = false;
    std::string argument;
    std::string path;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    bool fromArchive = true;
    // Something exists at the disk path but could not be read whole (no permission, not a
    // regular file, a read error): the bytes, if any, came from the archive instead.
    bool unreadable = false;
    // The disk file is larger than the limit given and was not read; the bytes, if any, came
    // from the archive.
    bool tooLarge = false;
    // Why the last Save failed: the path and the system's reason.
    std::string saveError;
};

// ---------------------------------------------------------------------------------------------
// Settings record and settings file

constexpr uint32_t kSettingsSize = 448;
constexpr uint32_t kResumeStateCapacity = 0x80000;
constexpr uint32_t kKeyboardSlots = 26;
// The record and two resume states at their limit: a larger file is refused unread.
constexpr uint64_t kLargestSettingsFile = kSettingsSize + 2ull * kResumeStateCapacity;

struct SettingsRecord {
    char headTag[4];
    uint32_t version;
    uint32_t saveStamp;
    char layoutTag[4];
    int32_t windowX;
    int32_t windowY;
    uint32_t clientWidth;
    uint32_t clientHeight;
    uint32_t fullScreen;
    uint32_t currentGame;
    uint32_t resumeWord[2];
    uint32_t resumeStateSize[2];
    uint8_t levelEntered[2];
    uint16_t unused;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t masterVolume;
    int32_t language;
    char lastPassword[2][8];
    uint32_t bestScore[2];
    uint32_t achievementMask;
    uint32_t achievementProgress[32];
    uint32_t keyboard[2][kKeyboardSlots];
    char tailTag[4];
    uint32_t checkWord;
};
static_assert(sizeof(SettingsRecord) == kSettingsSize);

// One number space for the keys, buttons and menu input: 1-12 the key actions of key set 100 and
// 13-24 those of key set 101 (each a joypad action of a keyboard-record slot), then the menu
// actions below.
using MenuAction = uint32_t;
constexpr MenuAction kActionOtherPad = 25; // any menu input of a controller that is not player 1's
constexpr MenuAction kActionUp = 27;
constexpr MenuAction kActionDown = 28;
constexpr MenuAction kActionLeft = 29;
constexpr MenuAction kActionRight = 30;
constexpr MenuAction kActionConfirm = 31;
constexpr MenuAction kActionSecondary = 32;
constexpr MenuAction kActionTertiary = 33;
constexpr MenuAction kActionBack = 34;
constexpr MenuAction kActionLetterA = 37; // A..Z are 37..62
constexpr MenuAction kActionDigit0 = 63;  // 0..9 are 63..72
constexpr MenuAction kActionBackspace = 73;
constexpr MenuAction kActionNone = ~0u;

// The record with the defaults of every field.
SettingsRecord DefaultSettings();

extern SettingsRecord g_settings;

// The two resume states read from the settings file, index = game.
extern std::vector<uint8_t> g_resumeBlobs[2];

// The file the settings were loaded from and are saved through.
extern std::unique_ptr<DataFile> g_settingsFile;

// The file image of `record` with the two resume states, scrambled with the given stamp.
std::vector<uint8_t> BuildSettingsFile(const SettingsRecord& record, uint32_t stamp,
                                       const uint8_t* state0, size_t size0, const uint8_t* state1,
                                       size_t size1);

// Validates, unscrambles and installs a settings file; false (the record fails its checks)
// leaves everything untouched. A resume state that does not lie inside the file or fit a state
// buffer is dropped (its resume word set to none); the record is kept.
[[nodiscard]] bool LoadSettings(const uint8_t* bytes, size_t count);

// Told of every failed save with its reason (localized); the shell shows it to the user.
using SaveFailureReceiver = void (*)(const std::string& reason);
// Null: failed saves are only logged (tests of the store alone).
void SetSaveFailureReceiver(SaveFailureReceiver receiver);

// Writes the record and the two resume blobs through the settings file: 0, or -1 with the
// reason (localized) given to the failure receiver.
int SaveSettings();

// Whether what a game changes in the record (achievements, best scores, the stored passwords)
// differs from the file as it was last loaded or saved.
bool GameRecordChanged();

void SetCurrentGame(int game);
// The current game of the settings record, 0 or 1 (any other stored value counts as the first).
int CurrentGame();

// A resume word that says the game has no saved game.
constexpr uint32_t kNoResume = ~0u;

void ClearKeyboardConfig(uint32_t (&record)[kKeyboardSlots]);

// Writes game's default keyboard record.
void ResetKeyboardConfig(int game);

// Key action 1-24 of a keyboard-record slot: slots pair up (up and down share one), 1-12 for key
// set 100 in the even slots, 13-24 for key set 101 in the odd ones; 0 outside the record.
uint32_t KeyActionForSlot(uint32_t slot);
// The slot of a record that binds a scan code; kKeyboardSlots for none (0 and all ones, the
// marks of free and unbound slots, bind nothing).
uint32_t FindKeyboardSlot(const uint32_t (&record)[kKeyboardSlots], uint32_t code);
// The emulated joypad (0 or 1) and its joypad action (0-11) of a key action 1-24.
struct KeyActionButton {
    uint32_t pad;
    uint32_t action;
};
KeyActionButton DecodeKeyAction(uint32_t keyAction);

// The stored master volume (the mixer's volume x 65536) as the mixer's volume, and back.
float VolumeFromSetting(uint32_t stored);
uint32_t VolumeSetting(float volume);

// Opens and loads the settings file, falling back to the archive's default and then to the
// built-in defaults. A refused user file (failed checks, or larger than kLargestSettingsFile) is
// moved to the first free name of "quovels.cfg.bad", ".bad.1" ... and the saves write a new one;
// when every name is taken, or a file exists but cannot be read, it is left alone and this run
// saves nothing over it. Temporaries left by an interrupted save are removed.
void LoadSettingsAtStartUp();

// ---------------------------------------------------------------------------------------------
// Command line, language and folders

extern bool g_fullscreenOption;
extern bool g_windowedOption;
extern int g_commandLineLanguage;
extern int g_chosenLanguage;
extern int g_detectedLanguage;

// Reads the options; always 0.
int ParseCommandLine(int count, const char* const* arguments);

// The text that answers an information option, matched whole and case-insensitively like the
// others: "--help" or "-h" the usage (in the language of a -language option, else the system's,
// with the settings file's path), "--version" or "-v" the program's name and version; the first
// such option counts. Empty when there is none, and the program starts.
std::string CommandLineAnswer(int count, const char* const* arguments);

// The language in effect, 0 to 4.
int GetLanguage();

// The language for a locale name ("de_DE.UTF-8" gives 3); English for anything unknown.
int LanguageFromLocaleName(const std::string& name);

// Chooses a language (-1 follows the system) and stores it in the settings.
void SetLanguage(int language);

// The name of a language id for the log ("System", "English", ...).
const char* LanguageName(int language);

// Sets g_rwPath; always 0.
int InitUserFolder();

enum class UserFolderState {
    Ready,      // created if it was missing, writable, and locked for this process if it can be
    InUse,      // another copy holds the lock
    Unwritable, // no user folder, or it cannot be created or written (the reason says why)
};
// Takes the user folder for the rest of the process, so that two copies never write one settings
// file: creates it when missing and locks its lock file (flock, without waiting). A file system
// that cannot lock (some network homes) is logged, and the folder is used without the lock.
UserFolderState TakeUserFolder(std::string& reason);

// The executable's folder with a trailing '/'; -1 (folder unchanged) when it cannot be read.
int GetModuleDirectory(std::string& folder);

// The folder `extra` whose files override archive entries and hold the video, with a trailing '/':
// the working directory's, else the one beside the executable, else the installed data folder's
// (HD_INSTALLED_EXTRA from the executable's folder); the working directory's when none exists.
// The choice is logged the first time and whenever it changes.
std::string ExtraFolder();

// ---------------------------------------------------------------------------------------------
// Localized texts

constexpr uint32_t kStringCount = 220;
// Keys of the program's own texts, past the original table's.
constexpr uint32_t kTextDataUnusable = 213; // one %s: the reason
constexpr uint32_t kTextSaveFailed = 214;
constexpr uint32_t kTextSettingsUnreadable = 215; // %s: the settings file
constexpr uint32_t kTextKeptCopiesTaken = 216;    // %s: the refused file, its first and last copy
constexpr uint32_t kTextNoUserFolder = 217;
constexpr uint32_t kTextAlreadyRunning = 218;
constexpr uint32_t kTextVideoNotFound = 219; // the museum's video section without its file
constexpr uint32_t kLanguageCount = 5;
constexpr uint32_t kCurrentLanguage = ~0u;

// Row-major by key: LocalizedStrings[key][language], languages English, French, Italian, German,
// Spanish.
extern const char* const LocalizedStrings[kStringCount][kLanguageCount];

// Text of a key in a language (kCurrentLanguage for the one in effect); "" for unknown keys.
std::string GetString(uint32_t key, uint32_t language = kCurrentLanguage);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
