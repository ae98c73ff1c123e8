// Without an OpenGL 3.3 context the user is told so in a message box, then start-up fails.
// Its own program: the GL version override must be in place before the first context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/window/window.h"
#include "tests/app/shown_messages.h"

namespace {

TEST(MainWindow, NoOpenGl33ContextShowsTheMessageAndFails) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
    ShownMessages shown;
    SetLanguage(3);
    EXPECT_EQ(CreateMainWindow(false), -1);
    // In the language of the settings.
    EXPECT_EQ(shown.List(), std::vector<std::string>{"Ostrevane|" + GetString(1, 3)});
    SetLanguage(-1);
}

} // namespace
