/*
 * Tests the archive packer against the parser that reads its output. Named entries go into
 * PackArchive, the resulting blob is checked field by field at fixed offsets, and ParseArchive
 * must then give back the same contents. Other tests cover the names the packer refuses and which
 * files CollectFolder picks up from a directory tree.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "store/store.h"
#include "tools/tools.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Copies the bytes because the offset need not be aligned for a uint32_t. There is no bounds
// check: the caller must keep at + 4 within the blob.
uint32_t U32At(const std::vector<uint8_t>& blob, size_t at) {
    uint32_t value;
    memcpy(&value, blob.data() + at, 4);
    return value;
}

TEST(Packer, RoundTripThroughTheParser) {
    // Given out of order, with a UTF-8 name that sorts after "z" and an empty file.
    std::vector<PackEntry> entries = {
        {"z/\xC3\xA9t\xC3\xA9.png", Bytes("accent")},
        {"roms/quovels.rom", Bytes("ROM IMAGE")},
        {"fonts/quovels.fnt", Bytes("F")},
        {"empty", {}},
        {"fonts/quovels", Bytes("prefix")},
        {"quovels.cfg", Bytes("settings!")},
    };
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(PackArchive(entries, blob, error)) << error;

    EXPECT_EQ(0, memcmp(blob.data(), "Qelvra\n\0", 8));
    EXPECT_EQ(0x00010000u, U32At(blob, 8));
    EXPECT_EQ('/', blob[12]);
    EXPECT_EQ(0, blob[13]);
    EXPECT_EQ(0, memcmp(blob.data() + 16, "HEAD", 4));
    // The HEAD payload is n bytes long and starts at 28, after the tag at 16, the length at 20 and
    // the checksum at 24. DATA follows at 28 + n with the same layout, so its length is at 32 + n,
    // its checksum at 36 + n and its payload at 40 + n.
    const uint32_t n = U32At(blob, 20);
    EXPECT_EQ(0u, (28 + n) % 4);
    EXPECT_EQ(Fnv1a(blob.data() + 28, n), U32At(blob, 24));
    EXPECT_EQ(0, memcmp(blob.data() + 28 + n, "DATA", 4));
    EXPECT_EQ(Fnv1a(blob.data() + 40 + n, U32At(blob, 32 + n)), U32At(blob, 36 + n));

    std::vector<ArchiveEntry> parsed;
    ASSERT_EQ(0, ParseArchive(blob.data(), blob.size(), parsed));
    // Sorted by bytes, so a name comes before longer names that begin with it, and 0xC3 sorts
    // after ASCII. The slashes given to the packer come back as backslashes.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empty", ""},
        {"fonts\\quovels", "prefix"},
        {"fonts\\quovels.fnt", "F"},
        {"quovels.cfg", "settings!"},
        {"roms\\quovels.rom", "ROM IMAGE"},
        {"z\\\xC3\xA9t\xC3\xA9.png", "accent"},
    };
    ASSERT_EQ(expected.size(), parsed.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, parsed[i].name);
        ASSERT_EQ(expected[i].second.size(), parsed[i].size);
        EXPECT_EQ(expected[i].second,
                  std::string(reinterpret_cast<const char*>(parsed[i].data), parsed[i].size));
        // Each entry starts on a multiple of 4, even after the one-byte "F". The parsed entries
        // point into the blob, which must therefore outlive them.
        EXPECT_EQ(0u, static_cast<size_t>(parsed[i].data - blob.data()) % 4) << parsed[i].name;
    }
}

TEST(Packer, RefusesDuplicateAndUnsuitableNames) {
    std::vector<uint8_t> blob;
    std::string error;
    // In turn a duplicate, an empty name, a backslash and an embedded zero byte; the explicit
    // length 3 keeps the zero from ending the string.
    for (const auto& names : std::vector<std::vector<std::string>>{
             {"a/b", "a/b"}, {""}, {"a\\b"}, {std::string("a\0b", 3)}}) {
        std::vector<PackEntry> entries;
        for (const std::string& name : names)
            entries.push_back({name, Bytes("x")});
        EXPECT_FALSE(PackArchive(entries, blob, error)) << names[0];
    }
}

TEST(Packer, CollectsNestedFilesWithSlashNames) {
    const fs::path root = fs::temp_directory_path() / ("hd_pack_test_" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(root / "audio/quovels");
    fs::create_directories(root / ".hidden");
    std::ofstream(root / "audio/quovels/theme.ogg") << "music";
    std::ofstream(root / "top.txt") << "t";
    // Neither a dot file nor anything inside a dot folder may be collected.
    std::ofstream(root / ".hidden/skip") << "s";
    std::ofstream(root / ".swap") << "s";

    std::vector<PackEntry> entries;
    std::string error;
    ASSERT_TRUE(CollectFolder(root.string(), entries, error)) << error;
    std::vector<std::string> names;
    for (const PackEntry& entry : entries)
        names.push_back(entry.name);
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"audio/quovels/theme.ogg", "top.txt"}), names);
    EXPECT_FALSE(CollectFolder((root / "missing").string(), entries, error));
    fs::remove_all(root);
}

} // namespace
