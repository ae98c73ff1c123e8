// Start-up with an archive it cannot use (this test links no blobs): the user is told why in a
// message box and start-up fails before a window opens.

#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "platform/window/window.h"
#include "tests/app/shown_messages.h"
#include "tests/support/support.h"
#include "tools/tools.h"

namespace {

TEST(AppInit, AnArchiveThatCannotBeUsedIsReportedAndStopsTheStart) {
    ScratchFolder folder; // the user folder and working directory of this start
    EnvScope env(Env{{"XDG_DATA_HOME", folder.Path()}, {"LANGUAGE", "en"}});
    ShownMessages shown;
    EXPECT_EQ(AppInit(), -1);
    EXPECT_FALSE(g_frontendStarted);
    EXPECT_EQ(g_mainWindow, nullptr);
    // In the language of the system, English here.
    EXPECT_EQ(shown.List(), std::vector<std::string>{"Ostrevane|The game data cannot be used: blob "
                                                     "1024 is not a valid archive: it is empty"});
}

TEST(ArchiveProblem, NamesTheBlobOrTheMissingEntry) {
    const std::vector<uint8_t> junk(100, 0x5A);
    BuildArchiveIndex(junk.data(), junk.size(), nullptr, 0);
    EXPECT_EQ(ArchiveProblem(), "blob 1024 is not a valid archive: its index runs past its end");
    BuildArchiveIndex(nullptr, 0, junk.data(), 16);
    EXPECT_EQ(ArchiveProblem(), "blob 1024 is not a valid archive: it is empty");
    // Two good archives without the fonts.
    std::vector<uint8_t> first, second;
    std::string error;
    ASSERT_TRUE(PackArchive({{"roms/quovels.rom", {1}}, {"roms/tovik.rom", {2}}}, first, error));
    ASSERT_TRUE(PackArchive({{"images/x.png", {3}}}, second, error));
    BuildArchiveIndex(first.data(), first.size(), second.data(), second.size());
    EXPECT_EQ(ArchiveProblem(), "the archive has no entry fonts\\arial.fnt");
    g_archiveIndex.clear();
}

} // namespace
