#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/user_file.h"

// The lock file this process holds locked, and its path.
static int s_lock = -1;
static std::string s_lockPath;
static int s_lockError = 0;

void ReleaseUserFolderForTest() {
    if (s_lock >= 0) close(s_lock);
    s_lock = -1;
    s_lockPath.clear();
}

void SetUserFolderLockErrorForTest(int error) {
    s_lockError = error;
}

// flock without waiting, or the error a test set.
static int LockWithoutWaiting(int fd) {
    if (s_lockError == 0) return flock(fd, LOCK_EX | LOCK_NB);
    errno = s_lockError;
    return -1;
}

int InitUserFolder() {
    std::string folder;
    // Without one nothing is saved; start-up says so.
    if (!GetLocalDataFolder(folder)) return 0;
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

UserFolderState TakeUserFolder(std::string& reason) {
    reason.clear();
    if (g_rwPath.empty()) {
        reason = GetString(kTextNoUserFolder);
        return UserFolderState::Unwritable;
    }
    const std::string path = g_rwPath + kUserFolderLockName;
    if (s_lock >= 0 && s_lockPath == path) return UserFolderState::Ready; // a start-up again
    if (CreateParentFolders(path, reason) != 0) return UserFolderState::Unwritable;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = SystemReason(path, errno);
        return UserFolderState::Unwritable;
    }
    if (LockWithoutWaiting(fd) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            reason = SystemReason(path, error);
            return UserFolderState::InUse;
        }
        // A file system without locks (some network homes): the saves go ahead without one.
        DebugLog("Cannot lock %s.", SystemReason(path, error).c_str());
        return UserFolderState::Ready;
    }
    // Held until the process ends, which lets go of it.
    s_lock = fd;
    s_lockPath = path;
    return UserFolderState::Ready;
}

static bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ExtraFolder() {
    std::vector<std::string> candidates;
    std::string cwd;
    std::string inWorkingDirectory;
    if (GetWorkingDirectory(cwd)) {
        inWorkingDirectory = (cwd == "/" ? "" : cwd) + "/extra/";
        candidates.push_back(inWorkingDirectory);
    }
    // The executable's folder holds its placeholder until it is read.
    if (!g_execPath.empty() && g_execPath.back() == '/') {
        candidates.push_back(g_execPath + "extra/");
        const std::filesystem::path installed(g_execPath + HD_INSTALLED_EXTRA + "/");
        candidates.push_back(installed.lexically_normal().string());
    }
    std::string chosen;
    for (const std::string& candidate : candidates) {
        if (IsFolder(candidate)) {
            chosen = candidate;
            break;
        }
    }

    static std::mutex s_logLock;
    static bool s_logged = false;
    static std::string s_loggedChoice;
    {
        std::lock_guard<std::mutex> lock(s_logLock);
        if (!s_logged || chosen != s_loggedChoice) {
            s_logged = true;
            s_loggedChoice = chosen;
            if (!chosen.empty()) {
                DebugLog("Extra folder: '%s'.", chosen.c_str());
            } else {
                std::string looked;
                for (const std::string& candidate : candidates)
                    looked += (looked.empty() ? "'" : ", '") + candidate + "'";
                DebugLog("No extra folder (looked for %s): no video, nothing overridden.",
                         looked.c_str());
            }
        }
    }
    // Without any, look-ups miss where a folder made later would be read, as without the others.
    return chosen.empty() ? inWorkingDirectory : chosen;
}
