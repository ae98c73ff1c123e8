/*
 * Checks that the two linked archives are present, aligned to 16 bytes and parse, then builds the
 * shared index from them and loads the default settings through it.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "store/store.h"

namespace {

// The blobs linked into this test are the ones the program links.
TEST(LinkedBlobs, BothParseAndHoldTheDefaultSettings) {
    for (int id : {1024, 1025}) {
        const PlatformBlob blob = GetBlob(id);
        ASSERT_NE(nullptr, blob.data) << id;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blob.data) % 16) << id;
        std::vector<ArchiveEntry> entries;
        EXPECT_EQ(0, ParseArchive(blob.data, blob.size, entries)) << id;
    }
    EXPECT_EQ(nullptr, GetBlob(1026).data);

    ASSERT_EQ(0, InitArchive());
    const ArchiveEntry* defaults = FindArchiveEntry("quovels.cfg");
    ASSERT_NE(nullptr, defaults);
    ASSERT_TRUE(LoadSettings(defaults->data, defaults->size));
    EXPECT_EQ(1280u, g_settings.clientWidth);
    EXPECT_EQ(-1, g_settings.language);
    EXPECT_EQ(0, memcmp(g_settings.layoutTag, "WIN", 4));
    // Strictly ascending names mean the merged index is sorted and holds no name twice.
    for (size_t i = 1; i < g_archiveIndex.size(); ++i) {
        EXPECT_LT(g_archiveIndex[i - 1].name, g_archiveIndex[i].name);
    }
    // The index is global, so it is emptied for whatever runs next.
    g_archiveIndex.clear();
}

} // namespace
