// Archive blobs: a parsed blob's entries must lie inside it and be readable. Each input is
// parsed as given and again with both hashes made to match, so the structure checks are reached.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/store.h"

static uint32_t ReadU32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

static void FixHashes(std::vector<uint8_t>& blob) {
    if (blob.size() < 28) return;
    const uint64_t n = ReadU32(blob.data() + 20);
    if (28 + n + 12 > blob.size()) return;
    const uint32_t indexHash = Fnv1a(blob.data() + 28, n);
    memcpy(blob.data() + 24, &indexHash, 4);
    const uint64_t d = ReadU32(blob.data() + 32 + n);
    if (40 + n + d > blob.size()) return;
    const uint32_t dataHash = Fnv1a(blob.data() + 40 + n, d);
    memcpy(blob.data() + 36 + n, &dataHash, 4);
}

static void Check(const uint8_t* data, size_t size) {
    std::vector<ArchiveEntry> entries;
    if (ParseArchive(data, size, entries) != 0) {
        if (!entries.empty()) abort();
        return;
    }
    volatile uint32_t sum = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.data < data || entry.data + entry.size > data + size) abort();
        for (uint32_t i = 0; i < entry.size; ++i)
            sum = sum + entry.data[i];
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    // An exact-size copy, so a read past the end is caught.
    std::vector<uint8_t> fixed(data, data + size);
    FixHashes(fixed);
    fixed.shrink_to_fit();
    Check(fixed.data(), fixed.size());

    BuildArchiveIndex(fixed.data(), fixed.size(), data, size);
    for (const ArchiveEntry& entry : g_archiveIndex) {
        if (FindArchiveEntry(entry.name) == nullptr) abort();
    }
    g_archiveIndex.clear();
    return 0;
}
