#include "app/app.h"
#include "app/app_testing.h"
#include "audio/audio.h"
#include "gfx/gfx.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "screens/screens.h"
#include "ui/ui.h"

bool g_frontendStarted = false;
bool g_headlessStartUp = false;

#ifdef NDEBUG
static const char* const kBuildKind = "Release";
#else
static const char* const kBuildKind = "Debug";
#endif

int StartProgram(int argc, const char* const* argv) {
    // Arguments arrive as UTF-8 bytes; empty ones are dropped.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && argv[i][0] != '\0') arguments.emplace_back(argv[i]);
    }
    if (arguments.size() >= 2) {
        std::vector<const char*> options;
        for (size_t i = 1; i < arguments.size(); ++i)
            options.push_back(arguments[i].c_str());
        const int result = ParseCommandLine(static_cast<int>(options.size()), options.data());
        if (result != 0) return result;
    }
    return AppInit();
}

// A failed save is told in a message box, in the language in effect.
static void ShowSaveFailure(const std::string& reason) {
    Window::ShowMessage("Ostrevane", (GetString(kTextSaveFailed) + "\n\n" + reason).c_str());
}

int AppInit() {
    SetSaveFailureReceiver(ShowSaveFailure);
    DebugLog("%s, %u-bit, OpenGL 3.3 (%s, %s)", kBuildKind,
             static_cast<unsigned>(sizeof(void*) * 8), __DATE__, __TIME__);

    InitArchive();
    // Nothing is read or written in the user folder before this copy holds it.
    std::string folderProblem;
    switch (TakeUserFolder(folderProblem)) {
    case UserFolderState::InUse: {
        const std::string text = GetString(kTextAlreadyRunning);
        DebugLog("%s (%s)", text.c_str(), folderProblem.c_str());
        Window::ShowMessage("Ostrevane", text.c_str());
        return -1;
    }
    case UserFolderState::Unwritable:
        DebugLog("Nothing will be saved: %s", folderProblem.c_str());
        break;
    case UserFolderState::Ready: break;
    }
    LoadSettingsAtStartUp();

    if (g_windowedOption) {
        g_settings.fullScreen = 0;
    } else if (g_fullscreenOption) {
        g_settings.fullScreen = 1;
    }
    SetLanguage(g_settings.language);
    const std::string problem = ArchiveProblem();
    if (!problem.empty()) {
        // Nothing could be shown from this data: say why and stop.
        DebugLog("%s", problem.c_str());
        const std::string text =
            FormatString(GetString(kTextDataUnusable).c_str(), problem.c_str());
        Window::ShowMessage("Ostrevane", text.c_str());
        return -1;
    }
    g_frontendStarted = true;

    // Main window and renderer.
    const bool firstStart = g_settingsFile == nullptr || g_settingsFile->fromArchive;
    if (!g_headlessStartUp && CreateMainWindow(firstStart) != 0) return -1;

    // Shader programs of the built-in table, sorted by name.
    if (g_renderer != nullptr) CreateShaderPrograms(*g_renderer);

    // Both global fades to 1.0 without animation.
    FadeStartA(1.0f, 0.0f);
    FadeStartB(1.0f, 0.0f);

    // AudioInit, then the stored volume, clamped to [0, 1].
    const int32_t audio = AudioInit();
    if (!g_audioReady) DebugLog("Audio mixer is not ready (%d).", audio);
    AudioSetMasterVolume(VolumeFromSetting(g_settings.masterVolume));

    // Renderer resized to the window's client size.
    if (g_mainWindow && g_renderer) {
        uint32_t clientWidth = 0, clientHeight = 0;
        g_mainWindow->GetDrawableSize(clientWidth, clientHeight);
        g_renderer->Resize(clientWidth, clientHeight);
    }

    // Fonts "quovels", "tovik", "static", "arial" from "fonts\\%s", registry sorted by name.
    if (g_renderer != nullptr) LoadFonts(CreateFontTexture);

    // Every screen built, the splash screen current.
    if (!g_headlessStartUp) CreateMenus();

    return 0;
}

int AppShutdown() {
    const int saved = SaveSettings();
    // The video's decode thread ends before the audio output closes and before exit.
    ShutdownMenus();
    // Audio: clear the resubmit flag, release the output, mark the mixer not initialised.
    AudioShutdown();
    g_rwPath.clear();
    g_execPath.clear();
    g_archiveIndex.clear();
    return saved == 0 ? 0 : 1;
}
