/*
 * Finds the user and program folders that DataFile puts before names, each ending in a slash; when
 * a lookup fails, the string keeps its old value and so stays unresolved.
 */
#include "platform/platform.h"
#include "store/store.h"

int InitUserFolder() {
    std::string folder;
    if (!GetLocalDataFolder(folder)) {
        DebugLog("No user data folder: settings will not be saved.");
        return 0;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    g_rwPath = folder + "HarrowmoorAndDuskvigil/";
    return 0;
}

int GetModuleDirectory(std::string& folder) {
    std::string path;
    if (!GetExecutablePath(path)) return -1;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return -1;
    folder = path.substr(0, slash + 1);
    return 0;
}
