/*
 * Packs small archives in memory, damages them in chosen ways and checks that the parser refuses
 * them, then tests the name index built from one or two archives and the splitting of paths. The
 * offsets used here follow from the layout: the index length n at 20, the index hash at 24, the
 * index itself from 28, a four-byte tag at 28 + n, the data size and data hash after it, and the
 * data from 40 + n. The index is a global that outlives each call, so the tests that build it also
 * empty it.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "store/store.h"
#include "tools/tools.h"

namespace {

std::vector<uint8_t> Pack(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<PackEntry> entries;
    for (const auto& [name, text] : files) {
        entries.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    }
    std::vector<uint8_t> blob;
    std::string error;
    // An EXPECT is used because ASSERT needs a function that returns nothing. After a failure the
    // caller goes on with whatever blob there is.
    EXPECT_TRUE(PackArchive(entries, blob, error)) << error;
    return blob;
}

uint32_t U32At(const std::vector<uint8_t>& blob, size_t at) {
    uint32_t value;
    memcpy(&value, blob.data() + at, 4);
    return value;
}

void SetU32(std::vector<uint8_t>& blob, size_t at, uint32_t value) {
    memcpy(blob.data() + at, &value, 4);
}

// Recomputes both hashes so that only the structure is wrong.
void Rehash(std::vector<uint8_t>& blob) {
    const uint32_t n = U32At(blob, 20);
    // The 12 bytes are the tag, the data size and the data hash that follow the index. The sum is
    // made in size_t so that a forged length cannot wrap around, and a length that leaves the blob
    // keeps the old hashes.
    if (28 + size_t(n) + 12 > blob.size()) return;
    SetU32(blob, 24, Fnv1a(blob.data() + 28, n));
    const uint32_t d = U32At(blob, 32 + n);
    if (40 + size_t(n) + d <= blob.size()) SetU32(blob, 36 + n, Fnv1a(blob.data() + 40 + n, d));
}

// Parses a copy held in a buffer of exactly its size, so any read past the end is caught.
int ParseExact(const std::vector<uint8_t>& blob, std::vector<ArchiveEntry>& out) {
    // An empty blob still gets one byte of memory, so the parser receives a real pointer with
    // length 0; the null pointer has its own check in the truncation test.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[blob.size() + (blob.empty() ? 1 : 0)]);
    if (!blob.empty()) memcpy(exact.get(), blob.data(), blob.size());
    return ParseArchive(exact.get(), blob.size(), out);
}

const std::vector<std::pair<std::string, std::string>> kSmall = {
    {"fonts/quovels.fnt", "font"},
    {"roms/quovels.rom", "rom bytes"},
    {"quovels.cfg", "cfg"},
};

TEST(Fnv1a, KnownVectors) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    for (const Case& c :
         {Case{"", 0x811C9DC5u}, Case{"a", 0xE40C292Cu}, Case{"foobar", 0xBF9CF968u}}) {
        EXPECT_EQ(c.hash, Fnv1a(reinterpret_cast<const uint8_t*>(c.text), strlen(c.text)))
            << c.text;
    }
}

TEST(ParseArchive, EveryChangedByteOutsideTheTagsIsRefused) {
    const std::vector<uint8_t> blob = Pack(kSmall);
    const uint32_t n = U32At(blob, 20);
    std::vector<ArchiveEntry> out;
    for (size_t at = 20; at < blob.size(); ++at) {
        std::vector<uint8_t> changed = blob;
        changed[at] ^= 0x01;
        // The four tag bytes lie under neither hash, so a change there still parses. That parse
        // fills the list, and the refusal at the next offset, 32 + n, shows that a failed parse
        // empties what an earlier one left.
        const bool tag = at >= 28 + n && at < 32 + n;
        EXPECT_EQ(tag ? 0 : -1, ParseExact(changed, out)) << "offset " << at;
        if (!tag) {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(ParseArchive, EveryTruncationIsRefused) {
    const std::vector<uint8_t> blob = Pack(kSmall);
    std::vector<ArchiveEntry> out;
    for (size_t length = 0; length < blob.size(); ++length) {
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + length);
        EXPECT_EQ(-1, ParseExact(cut, out)) << "length " << length;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(-1, ParseArchive(nullptr, 100, out));
}

TEST(ParseArchive, LengthsAndOffsetsThatLeaveTheBlobAreRefused) {
    const std::vector<uint8_t> good = Pack(kSmall);
    const uint32_t n = U32At(good, 20);
    const uint32_t d = U32At(good, 32 + n);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const std::vector<Case> cases = {
        {"entry count beyond the index", [](auto& b) { SetU32(b, 28, 1000000); }},
        {"entry count of all ones", [](auto& b) { SetU32(b, 28, 0xFFFFFFFFu); }},
        {"entry size beyond the data", [](auto& b) { SetU32(b, 36, 0xFFFFFFF0u); }},
        {"entry offset beyond the data", [d](auto& b) { SetU32(b, 32, d + 4); }},
        {"data size beyond the blob", [n](auto& b) { SetU32(b, 32 + n, 0x7FFFFFFFu); }},
        {"index length beyond the blob", [](auto& b) { SetU32(b, 20, 0x10000000u); }},
        {"index length short of the names", [n](auto& b) { SetU32(b, 20, n - 4); }},
        {"name without its terminator",
         [n](auto& b) {
             // The index ends in the terminator of a name and possibly further zero bytes.
             // Overwriting backwards until the first non-zero byte removes them all, so the name
             // runs on to the very end of the index.
             for (size_t at = 28 + n - 1; b[at] == 0; --at)
                 b[at] = 'x';
         }},
    };
    std::vector<ArchiveEntry> out;
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = good;
        c.change(blob);
        // Without new hashes the hash check would refuse the blob first, and the bounds checks
        // meant here would not be reached.
        Rehash(blob);
        EXPECT_EQ(-1, ParseExact(blob, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(ArchiveIndex, SortsBothBlobsAndSkipsABrokenOne) {
    const std::vector<uint8_t> first = Pack({{"roms/tovik.rom", "t"}, {"images/b.png", "b"}});
    const std::vector<uint8_t> second = Pack({{"images/windows.icons.png", "w"}, {"a.txt", "a"}});
    BuildArchiveIndex(first.data(), first.size(), second.data(), second.size());
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : g_archiveIndex)
        names.push_back(entry.name);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "images\\b.png", "images\\windows.icons.png",
                                        "roms\\tovik.rom"}),
              names);

    std::vector<uint8_t> broken = first;
    // The damage breaks the data hash of the first blob. The result is still 0, the second blob is
    // indexed alone, and the entries of the earlier build are gone.
    broken.back() ^= 0xFF; // one byte of the data area
    EXPECT_EQ(0, BuildArchiveIndex(broken.data(), broken.size(), second.data(), second.size()));
    names.clear();
    for (const ArchiveEntry& entry : g_archiveIndex)
        names.push_back(entry.name);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "images\\windows.icons.png"}), names);
    // The entries point into the blobs, which end with this test, so the global index is emptied
    // before they go.
    g_archiveIndex.clear();
}

TEST(ArchiveIndex, FindsExactNamesOnly) {
    const std::vector<uint8_t> blob =
        Pack({{"fonts/quovels.fnt", "f"}, {"fonts/quovels2", "g"}, {"z", "z"}});
    BuildArchiveIndex(blob.data(), blob.size(), nullptr, 0);
    EXPECT_NE(nullptr, FindArchiveEntry("fonts\\quovels.fnt"));
    EXPECT_NE(nullptr, FindArchiveEntry("z"));
    // The misses include a prefix and an extension of a stored name, and the name with a slash,
    // which the index holds as a backslash. The last one starts with a byte above 0x7F, which
    // sorts after "z" as an unsigned value but before "a" as a signed one.
    for (const char* miss :
         {"fonts\\quovels", "fonts\\quovels.fnt2", "fonts/quovels.fnt", "", "zz", "\xC3\xA9"}) {
        EXPECT_EQ(nullptr, FindArchiveEntry(miss)) << miss;
    }
    g_archiveIndex.clear();
}

TEST(SplitPath, FolderEnds) {
    struct Case {
        std::string path;
        std::vector<size_t> positions;
    };
    const std::vector<Case> cases = {
        {"/a/b/quovels.cfg", {0, 2, 4, kSplitEnd}},
        {"quovels.cfg", {0, kSplitEnd}},
        {"extra/roms/x", {0, 5, 10, kSplitEnd}},
        {"", {0, kSplitEnd}},
    };
    std::vector<size_t> positions;
    for (const Case& c : cases) {
        // The same vector serves all cases, so the results must replace its contents. Position 0
        // comes first even without a leading slash, and a slash at 0 is not listed twice.
        SplitPath(c.path, positions);
        EXPECT_EQ(c.positions, positions) << c.path;
    }
}

} // namespace
