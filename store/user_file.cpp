#include "store/user_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "store/store.h"

namespace {

// A temporary is "<name>.tmp." and six of these letters; older saves used "<name>.tmp" alone.
constexpr char kTemporaryTag[] = ".tmp";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLetterCount = sizeof(kSuffixLetters) - 1;
constexpr int kMaxLinks = 40;

// The folder part of a path with its trailing '/', "" for a bare name.
std::string FolderPrefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryName(const std::string& base, const std::string& name) {
    const std::string fixed = base + kTemporaryTag;
    if (name == fixed) return true;
    if (name.size() != fixed.size() + 1 + kSuffixLength ||
        name.compare(0, fixed.size(), fixed) != 0 || name[fixed.size()] != '.') {
        return false;
    }
    for (size_t i = fixed.size() + 1; i < name.size(); ++i) {
        if (strchr(kSuffixLetters, name[i]) == nullptr) return false;
    }
    return true;
}

void RandomSuffix(char (&suffix)[kSuffixLength]) {
    uint8_t random[kSuffixLength];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No entropy yet (early boot): the clock and the process still make names unlikely to
        // repeat, and the exclusive create catches the ones that do.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^
                       static_cast<uint64_t>(now.tv_sec) << 30 ^
                       static_cast<uint64_t>(getpid()) << 20;
        for (uint8_t& byte : random) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            byte = static_cast<uint8_t>(mix >> 56);
        }
    }
    for (size_t i = 0; i < kSuffixLength; ++i)
        suffix[i] = kSuffixLetters[random[i] % kSuffixLetterCount];
}

// A new temporary beside `target`, or -1 (errno set).
int CreateTemporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kSuffixLength];
        RandomSuffix(suffix);
        name = target + kTemporaryTag + "." + std::string(suffix, kSuffixLength);
        // Exclusive and without following a link: whatever already has the name stays as it is.
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        const size_t chunk = count < (1u << 30) ? static_cast<size_t>(count) : (1u << 30);
        const ssize_t written = write(fd, bytes, chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<uint64_t>(written);
    }
    return true;
}

// Renames without replacing anything at `to`; -1 with errno EEXIST when something is there.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that rename: a hard link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

} // namespace

std::string SystemReason(const std::string& path, int error) {
    return path + ": " + strerror(error);
}

int CreateParentFolders(const std::string& path, std::string& error) {
    std::vector<size_t> positions;
    SplitPath(path, positions);
    std::string prefix;
    for (size_t i = 0; i + 2 < positions.size(); ++i) {
        prefix.append(path, positions[i], positions[i + 1] - positions[i]);
        if (prefix.empty() || prefix == "/") continue;
        struct stat info;
        const bool exists = stat(prefix.c_str(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode)) continue;
        if (exists || mkdir(prefix.c_str(), 0700) != 0) {
            error = SystemReason(prefix, exists ? ENOTDIR : errno);
            return -1;
        }
    }
    return 0;
}

bool ResolveLinks(const std::string& path, std::string& target) {
    std::string at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = at;
            return true;
        }
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(at.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        if (length == 0 || static_cast<size_t>(length) >= buffer.size()) {
            // Empty, or changed while it was read.
            errno = ENOENT;
            return false;
        }
        std::string next(buffer.data(), static_cast<size_t>(length));
        at = next[0] == '/' ? next : FolderPrefix(at) + next;
    }
    errno = ELOOP;
    return false;
}

int WriteReplacing(const std::string& target, const uint8_t* bytes, uint64_t count,
                   std::string& error) {
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) {
        const int reason = errno;
        DebugLog("DataFile: cannot create a temporary beside '%s': %s.", target.c_str(),
                 strerror(reason));
        error = SystemReason(target, reason);
        return -1;
    }
    // The new file keeps the permissions the user gave the old one (a chmod 600, say).
    struct stat old;
    bool ok = true;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = fchmod(fd, old.st_mode & 0777) == 0;
    ok = ok && WriteAll(fd, bytes, count) && fsync(fd) == 0;
    int reason = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        DebugLog("DataFile: cannot write '%s': %s.", target.c_str(), strerror(reason));
        error = SystemReason(target, reason);
        return -1;
    }
    // The rename reaches the disk with its folder.
    const std::string folder = FolderPrefix(target);
    const int folderFd =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return 0;
}

void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderPrefix(target);
    const std::string base = BaseName(target);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        if (IsTemporaryName(base, entry->d_name)) stale.push_back(folder + entry->d_name);
    }
    closedir(dir);
    for (const std::string& path : stale) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
            continue;
        }
        if (unlink(path.c_str()) == 0)
            DebugLog("Settings: removed the leftover '%s'.", path.c_str());
    }
}

std::string KeptCopyName(const std::string& path, int copy) {
    return path + ".bad" + (copy == 0 ? "" : "." + std::to_string(copy));
}

int KeepRefusedFile(const std::string& path, std::string& kept) {
    for (int copy = 0; copy < kKeptCopies; ++copy) {
        const std::string name = KeptCopyName(path, copy);
        if (MoveWithoutReplacing(path, name) == 0) {
            kept = name;
            return 0;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}
