#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "store/store.h"
#include "store/user_file.h"

static std::string FormatName(const char* format, const char* argument) {
    if (format == nullptr) return {};
    const char* arg = argument != nullptr ? argument : "";
    // The first call only measures; the second fills the string, and its NUL lands on the
    // terminator that std::string already holds.
    int length = snprintf(nullptr, 0, format, arg);
    if (length <= 0) return {};
    std::string name(static_cast<size_t>(length), '\0');
    snprintf(name.data(), name.size() + 1, format, arg);
    return name;
}

// A folder string still holding its placeholder was never resolved: no disk path then.
static bool IsResolvedFolder(const std::string& folder) {
    return !folder.empty() && folder.back() == '/';
}

// Reads a regular file whole, followed by one NUL byte; false leaves the outputs untouched. A
// file larger than `limit` is not read (`tooLarge` set).
static bool ReadWholeFile(const std::string& path, uint64_t limit, uint8_t** data, uint64_t* size,
                          bool* tooLarge) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const uint64_t expected = static_cast<uint64_t>(info.st_size);
    if (expected > limit) {
        *tooLarge = true;
        return false;
    }
    if (expected >= SIZE_MAX) return false;
    FILE* file = OpenFile(path, 0);
    if (file == nullptr) return false;
    uint8_t* buffer = new (std::nothrow) uint8_t[expected + 1];
    if (buffer == nullptr) {
        fclose(file);
        DebugLog("DataFile: no memory for '%s' (%llu bytes).", path.c_str(),
                 static_cast<unsigned long long>(expected));
        return false;
    }
    const size_t got = fread(buffer, 1, expected, file);
    // A file that changed size since the query is not taken.
    const bool complete = got == expected && fgetc(file) == EOF;
    fclose(file);
    if (!complete) {
        delete[] buffer;
        DebugLog("DataFile: '%s' could not be read whole.", path.c_str());
        return false;
    }
    buffer[expected] = 0;
    *data = buffer;
    *size = expected;
    return true;
}

DataFile::DataFile(const char* format, const char* argument, uint8_t fileFlags,
                   uint64_t diskSizeLimit)
    : flags(fileFlags), argument(argument != nullptr ? argument : "") {
    const std::string name = FormatName(format, argument);
    if ((flags & ArchiveOnly) == 0 && !name.empty()) {
        std::string diskName = name;
        std::replace(diskName.begin(), diskName.end(), '\\', '/');
        if ((flags & UserFile) == 0) {
            const std::string extra = ExtraFolder();
            if (!extra.empty()) path = extra + diskName;
        } else if ((flags & (InUserFolder | InExeFolder)) == InUserFolder) {
            if (IsResolvedFolder(g_rwPath)) path = g_rwPath + diskName;
        } else if ((flags & (InUserFolder | InExeFolder)) == InExeFolder) {
            if (IsResolvedFolder(g_execPath)) path = g_execPath + diskName;
        } else {
            path = diskName;
        }
        if (!path.empty()) {
            if (ReadWholeFile(path, diskSizeLimit, &data, &size, &tooLarge)) {
                owned = true;
                fromArchive = false;
            } else if (!tooLarge) {
                struct stat info;
                // Nothing there (a folder of the path missing or a file, or a link to such a
                // place, which the first save fills): not unreadable.
                unreadable =
                    stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
            }
        }
    }
    if (data == nullptr) {
        const ArchiveEntry* entry = FindArchiveEntry(name);
        if (entry == nullptr) return;
        if ((flags & UserFile) != 0) {
            if (!Replace(entry->data, entry->size)) return;
        } else {
            data = const_cast<uint8_t*>(entry->data);
            size = entry->size;
        }
        fromArchive = true;
    }
}

DataFile::~DataFile() {
    if (owned) delete[] data;
}

// Copies before freeing, so bytes may point into the current buffer, and a failed allocation keeps
// the old contents.
bool DataFile::Replace(const uint8_t* bytes, size_t count) {
    uint8_t* buffer = new (std::nothrow) uint8_t[count + 1];
    if (buffer == nullptr) return false;
    if (count != 0) memcpy(buffer, bytes, count);
    buffer[count] = 0;
    if (owned) delete[] data;
    data = buffer;
    size = count;
    owned = true;
    return true;
}

int DataFile::Save() {
    saveError.clear();
    if ((flags & UserFile) == 0 || path.empty()) return -1;
    if (CreateParentFolders(path, saveError) != 0) {
        DebugLog("DataFile: %s.", saveError.c_str());
        return -1;
    }
    // A file that is a link (into a synced folder, say) is saved where it points, so the link
    // stays.
    std::string target;
    if (!ResolveLinks(path, target)) {
        const int reason = errno;
        saveError = SystemReason(path, reason);
        DebugLog("DataFile: cannot follow '%s': %s.", path.c_str(), strerror(reason));
        return -1;
    }
    return WriteReplacing(target, data, data != nullptr ? size : 0, saveError);
}
