#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "store/store.h"

std::vector<ArchiveEntry> g_archiveIndex;
// Neither placeholder ends in a slash, which is how DataFile recognises a folder that was never
// resolved.
std::string g_rwPath = "g_rwPath";
std::string g_execPath = "g_execPath";

uint32_t Fnv1a(const uint8_t* bytes, size_t count) {
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x01000193u;
    }
    return hash;
}

static uint32_t ReadU32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

namespace {

// -1 with the reason, when one is asked for.
int Refuse(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return -1;
}

// Why each blob was refused at the last indexing; empty for a blob that was used.
std::string s_blobProblems[2];

} // namespace

int ParseArchive(const uint8_t* blob, size_t blobSize, std::vector<ArchiveEntry>& out,
                 std::string* reason) {
    out.clear();
    // Fixed header up to the entry count, then the data header after the index.
    if (blob == nullptr || blobSize == 0) return Refuse(reason, "it is empty");
    if (blobSize < 32) return Refuse(reason, "it is shorter than an archive header");
    const uint64_t indexLength = ReadU32(blob + 20);
    const uint32_t indexHash = ReadU32(blob + 24);
    const uint64_t dataHeader = 28 + indexLength;
    if (dataHeader + 12 > blobSize) return Refuse(reason, "its index runs past its end");
    if (Fnv1a(blob + 28, indexLength) != indexHash)
        return Refuse(reason, "its index does not match its hash");

    const uint64_t count = ReadU32(blob + 28);
    if (4 + 8 * count > indexLength)
        return Refuse(reason, "its index lists more entries than it holds");
    const uint8_t separator = blob[12];

    const uint8_t* names = blob + 32 + 8 * count;
    const uint8_t* namesEnd = blob + dataHeader;
    std::vector<ArchiveEntry> entries;
    entries.reserve(count);
    std::vector<uint32_t> offsets;
    offsets.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* end =
            static_cast<const uint8_t*>(memchr(names, 0, static_cast<size_t>(namesEnd - names)));
        if (end == nullptr) return Refuse(reason, "an entry name runs past the index");
        ArchiveEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(names), static_cast<size_t>(end - names));
        if (separator != '\\')
            std::replace(entry.name.begin(), entry.name.end(), char(separator), '\\');
        entry.size = ReadU32(blob + 32 + 8 * i + 4);
        offsets.push_back(ReadU32(blob + 32 + 8 * i));
        entries.push_back(std::move(entry));
        names = end + 1;
    }
    // The data header follows the names at the next multiple of 4; it must be where N says.
    const uint64_t namesStop = static_cast<uint64_t>(names - blob);
    if (((namesStop + 3) & ~uint64_t(3)) != dataHeader)
        return Refuse(reason, "its names do not end where its data starts");

    const uint64_t dataSize = ReadU32(blob + dataHeader + 4);
    const uint32_t dataHash = ReadU32(blob + dataHeader + 8);
    const uint64_t dataStart = dataHeader + 12;
    if (dataStart + dataSize > blobSize) return Refuse(reason, "its data runs past its end");
    if (Fnv1a(blob + dataStart, dataSize) != dataHash)
        return Refuse(reason, "its data does not match its hash");
    for (uint64_t i = 0; i < count; ++i) {
        if (uint64_t(offsets[i]) + entries[i].size > dataSize)
            return Refuse(reason, "an entry runs past its data");
        entries[i].data = blob + dataStart + offsets[i];
    }
    out = std::move(entries);
    return 0;
}

// Byte-wise order; on an equal prefix the shorter name comes first.
static bool NameLess(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    const int order = memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
    return a.size() < b.size();
}

int BuildArchiveIndex(const uint8_t* first, size_t firstSize, const uint8_t* second,
                      size_t secondSize) {
    g_archiveIndex.clear();
    std::vector<ArchiveEntry> entries;
    s_blobProblems[0].clear();
    s_blobProblems[1].clear();
    if (ParseArchive(first, firstSize, entries, &s_blobProblems[0]) == 0) {
        g_archiveIndex.insert(g_archiveIndex.end(), entries.begin(), entries.end());
    }
    const int result = ParseArchive(second, secondSize, entries, &s_blobProblems[1]);
    if (result == 0) g_archiveIndex.insert(g_archiveIndex.end(), entries.begin(), entries.end());
    std::stable_sort(
        g_archiveIndex.begin(), g_archiveIndex.end(),
        [](const ArchiveEntry& a, const ArchiveEntry& b) { return NameLess(a.name, b.name); });
    return result;
}

int InitArchive() {
    InitUserFolder();
    GetModuleDirectory(g_execPath);
    const PlatformBlob first = GetBlob(1024);
    const PlatformBlob second = GetBlob(1025);
    return BuildArchiveIndex(first.data, first.size, second.data, second.size);
}

std::string ArchiveProblem() {
    for (int i = 0; i < 2; ++i) {
        if (!s_blobProblems[i].empty())
            return FormatString("blob %d is not a valid archive: %s", 1024 + i,
                                s_blobProblems[i].c_str());
    }
    // What every screen draws with and what each game starts from.
    static const char* const kNeeded[] = {"fonts\\arial.fnt",  "fonts\\quovels.fnt",
                                          "fonts\\static.fnt", "fonts\\tovik.fnt",
                                          "roms\\quovels.rom", "roms\\tovik.rom"};
    for (const char* name : kNeeded) {
        if (FindArchiveEntry(name) == nullptr)
            return FormatString("the archive has no entry %s", name);
    }
    return {};
}

const ArchiveEntry* FindArchiveEntry(const std::string& name) {
    auto it = std::lower_bound(g_archiveIndex.begin(), g_archiveIndex.end(), name,
                               [](const ArchiveEntry& entry, const std::string& key) {
                                   return NameLess(entry.name, key);
                               });
    if (it == g_archiveIndex.end() || it->name != name) return nullptr;
    return &*it;
}

FILE* OpenFile(const std::string& path, int mode) {
    return fopen(path.c_str(), mode == 1 ? "wb" : "rb");
}

// The search starts at 1, so a leading slash is no split of its own: "/a/b" gives 0, 2 and
// kSplitEnd.
void SplitPath(const std::string& path, std::vector<size_t>& positions) {
    positions.assign(1, 0);
    for (;;) {
        const size_t next = path.find('/', positions.back() + 1);
        positions.push_back(next == std::string::npos ? kSplitEnd : next);
        if (next == std::string::npos) break;
    }
}
