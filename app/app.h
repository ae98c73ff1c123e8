#pragma once

// Application shell: data archive and data files, settings record and file, command line,
// language, folders and start-up.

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
extern std::string rw_path;
extern std::string exec_path;

// 32-bit FNV-1a.
uint32_t Fnv1a(const uint8_t* bytes, size_t count);

// Sets the folders and indexes blobs 1024 and 1025. Returns the second blob's parse result.
int InitArchive();

// Replaces the index with the entries of the two blobs, sorted by name. A blob that fails its
// checks contributes nothing. Returns the second blob's parse result.
int BuildArchiveIndex(const uint8_t* first, size_t firstSize, const uint8_t* second,
                      size_t secondSize);

// Fills `out` with the entries of one blob: 0, or -1 (and `out` empty) when a hash does not
// match or any length, name or offset does not fit in the blob.
[[nodiscard]] int ParseArchive(const uint8_t* blob, size_t blobSize,
                               std::vector<ArchiveEntry>& out);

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
    DataFile(const char* format, const char* argument, uint8_t flags);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Writes data/size to path, creating missing folders; the old file is replaced only by a
    // complete new one. 0 on success, -1 on any failure or without UserFile.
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
};

// ---------------------------------------------------------------------------------------------
// Settings record and settings file

constexpr uint32_t kSettingsSize = 448;
constexpr uint32_t kResumeStateCapacity = 0x80000;
constexpr uint32_t kKeyboardSlots = 26;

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

// The record with the defaults of every field.
SettingsRecord DefaultSettings();

extern SettingsRecord g_settings;

// The two resume states read from the settings file, index = game.
extern std::vector<uint8_t> g_resumeBlobs[2];

// The file the settings were loaded from and are saved through.
extern std::unique_ptr<DataFile> g_settingsFile;

// What SaveSettings asks of the window and the in-game screen; set by them once they exist.
struct SettingsSources {
    // Whether the renderer runs full screen; null while there is no renderer.
    bool (*isFullScreen)() = nullptr;
    // The window's restored client size; null or false while there is no window.
    bool (*clientSize)(uint32_t* width, uint32_t* height) = nullptr;
    // Game g's resume state; null: the resume blobs read at start-up are saved again.
    bool (*resumeState)(int game, const uint8_t** bytes, size_t* count) = nullptr;
};
extern SettingsSources g_settingsSources;

// The file image of `record` with the two resume states, scrambled with the given stamp.
std::vector<uint8_t> BuildSettingsFile(const SettingsRecord& record, uint32_t stamp,
                                       const uint8_t* state0, size_t size0, const uint8_t* state1,
                                       size_t size1);

// Validates, unscrambles and installs a settings file; false leaves everything untouched.
[[nodiscard]] bool LoadSettings(const uint8_t* bytes, size_t count);

// Writes the record and the resume states through the settings file; DataFile::Save's result.
int SaveSettings();

void SetCurrentGame(int game);

// Whether the in-game screen is current with its transition complete.
bool IsInGame();

void ClearKeyboardConfig(uint32_t (&record)[kKeyboardSlots]);

// Writes game's default keyboard record.
void ResetKeyboardConfig(int game);

// Opens and loads the settings file (refused user files are moved to "quovels.cfg.bad"),
// falling back to the built-in defaults when the archive's default is refused too.
void LoadSettingsAtStartUp();

// ---------------------------------------------------------------------------------------------
// Command line, language, folders and start-up

extern bool fullscreenOption;
extern bool windowedOption;
extern int commandLineLanguage;
extern int chosenLanguage;
extern int detectedLanguage;
extern bool frontendStarted;

// Reads the options; always 0.
int ParseCommandLine(int count, const char* const* arguments);

// The language in effect, 0 to 4.
int GetLanguage();

// The language for a locale name ("de_DE.UTF-8" gives 3); English for anything unknown.
int LanguageFromLocaleName(const std::string& name);

// Chooses a language (-1 follows the system) and stores it in the settings.
void SetLanguage(int language);

// The name of a language id for the log ("System", "English", ...).
const char* LanguageName(int language);

// Sets rw_path; always 0.
int InitUserFolder();

// The executable's folder with a trailing '/'; -1 (folder unchanged) when it cannot be read.
int GetModuleDirectory(std::string& folder);

// Brings every subsystem up in order: 0 when ready, -1 when the window cannot be created.
int AppInit(const std::vector<std::string>& arguments);

// Saves the settings and releases what start-up made.
void AppShutdown();

// ---------------------------------------------------------------------------------------------
// Main window, frame loop and window messages

struct WindowEvent;
class Window;

// Calls into subsystems that plug in later; a null entry is skipped (or its default used).
struct FrameLoopHooks {
    void (*joystickInit)() = nullptr;
    bool (*joystickPoll)() = nullptr; // true when a device failed to read
    void (*joystickScan)() = nullptr;
    void (*buildKeyNames)() = nullptr;
    void (*registerKeyboards)() = nullptr; // input devices 100 and 101
    float (*keyRepeatDelay)() = nullptr;   // seconds; 0.5 without
    float (*keyRepeatPeriod)() = nullptr;  // seconds; 1/30 without
    void (*setJoypadButton)(uint32_t pad, uint32_t joypadAction, bool pressed) = nullptr;
    bool (*levelEntered)() = nullptr;                     // the current game's level_entered flag
    int (*audioInit)() = nullptr;                         // start-up: loads music and effects
    void (*audioSetMasterVolume)(float volume) = nullptr; // clamps to [0, 1]
    void (*audioShutdown)() = nullptr; // stops the output, marks the mixer not ready
    bool (*audioMixerReady)() = nullptr;
    bool (*audioOutputRunning)() = nullptr;
    bool (*audioStartOutput)() = nullptr;  // tries each candidate format; true once one runs
    bool (*audioOutputFailed)() = nullptr; // the output's error word is set
    void (*audioStopOutput)() = nullptr;   // clears resubmit flag and error word, releases
};
extern FrameLoopHooks g_frameLoopHooks;

// The cursor as UpdateMouse sees it; the main window installs the real one.
struct CursorHooks {
    void (*setVisible)(bool visible) = nullptr;
    // Drawable pixels from the top left; true when inside the client area.
    bool (*position)(int32_t* x, int32_t* y) = nullptr;
};
extern CursorHooks g_cursorHooks;

extern bool firstFramePresented;
// Start-up without the window, the renderer and the screens (tests of the settings path).
extern bool g_headlessStartUp;
extern std::unique_ptr<Window> g_mainWindow;

// Creates the window and the renderer; -1 (after the message box for a renderer failure) when
// either cannot be created.
int CreateMainWindow(bool firstStart);
// Runs frame passes until the program is to end; 0.
int RunMainLoop();
// One pass of the frame loop; false when the loop ends.
bool RunFramePass();
// Handles one window message; 0.
int MainWndProc(const WindowEvent& event);
// dt > 0: the per-frame update; otherwise records a pointer event (button ~0 for moves).
void UpdateMouse(uint8_t buttonEvent, uint8_t held, uint32_t button, float dt);
// Seconds per displayed frame; the current period when the display cannot say.
float GetFramePeriod();

// The menu action of a key outside the game (keypad Enter has none).
uint32_t MenuActionForKey(uint32_t virtualKey, uint32_t scanCode);
// The keyboard path of the window procedure.
void HandleKey(uint32_t virtualKey, uint32_t scanCode, bool pressed);
// Key action 1-24 of a keyboard-record slot.
uint32_t KeyActionForSlot(uint32_t slot);
