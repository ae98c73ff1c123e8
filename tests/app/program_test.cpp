// The real program from a fresh user folder: it starts, draws, ends when its window is closed and
// saves its settings.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/window/window.h"
#include "store/store.h"
#include "tests/app/driver/driver.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

TEST(Program, StartsDrawsAndSavesItsSettingsWhenClosed) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path root = fs::temp_directory_path() / ("hd_program_" + std::to_string(getpid()));
    fs::remove_all(root);
    EnvScope env(Env{{"XDG_DATA_HOME", root.string()}});
    ProgramDriver program;
    ASSERT_TRUE(program.Start({"harrowmoor", "-windowed"}));
    ASSERT_TRUE(program.Frames(10));
    const Picture shot = program.Shot();
    EXPECT_EQ(shot.width, 1280u);
    EXPECT_EQ(shot.height, 720u);
    PushCloseForTest();
    EXPECT_FALSE(program.Frames(10));
    EXPECT_TRUE(program.Ended());
    program.Stop();
    EXPECT_EQ(fs::file_size(root / "HarrowmoorAndDuskvigil/quovels.cfg"), 448u);
    fs::remove_all(root);
}

} // namespace
