#include "app/app.h"
#include "platform/platform.h"

bool frontendStarted = false;

#ifdef NDEBUG
static const char* const kBuildKind = "Release";
#else
static const char* const kBuildKind = "Debug";
#endif

int AppInit(const std::vector<std::string>& arguments) {
    (void)arguments;
    DebugLog("%s, %u-bit, OpenGL 3.3 (%s, %s)", kBuildKind,
             static_cast<unsigned>(sizeof(void*) * 8), __DATE__, __TIME__);

    InitArchive();
    LoadSettingsAtStartUp();

    if (windowedOption) {
        g_settings.fullScreen = 0;
    } else if (fullscreenOption) {
        g_settings.fullScreen = 1;
    }
    SetLanguage(g_settings.language);
    frontendStarted = true;

    // Main window and renderer: CreateMainWindow(g_settingsFile->fromArchive); return -1 when
    // it fails.

    // Shader programs of the built-in table, sorted by name.

    // Both global fades to 1.0 without animation.

    // AudioInit, then MasterVolume = stored volume / 65536 clamped to [0, 1].

    // Renderer resized to the window's client size.

    // Fonts "quovels", "tovik", "static", "arial" from "fonts\\%s", registry sorted by name.

    SetCurrentGame(static_cast<int>(g_settings.currentGame));

    // CreateMenus: every screen built, the splash screen current.

    return 0;
}

void AppShutdown() {
    SaveSettings();
    // Audio: clear the resubmit flag, release the output, mark the mixer not initialised.
    rw_path.clear();
    exec_path.clear();
    g_archiveIndex.clear();
}
