#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/platform.h"
#include "store/store.h"
#include "store/user_file.h"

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
    static int s_lock = -1;
    static std::string s_lockPath;
    const std::string path = g_rwPath + kUserFolderLockName;
    if (s_lock >= 0 && s_lockPath == path) return UserFolderState::Ready; // a start-up again
    if (s_lock >= 0) {
        close(s_lock); // another folder now (tests)
        s_lock = -1;
    }
    if (CreateParentFolders(path, reason) != 0) return UserFolderState::Unwritable;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = SystemReason(path, errno);
        return UserFolderState::Unwritable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        reason = SystemReason(path, error);
        return error == EWOULDBLOCK ? UserFolderState::InUse : UserFolderState::Unwritable;
    }
    // Held until the process ends, which lets go of it.
    s_lock = fd;
    s_lockPath = path;
    return UserFolderState::Ready;
}
