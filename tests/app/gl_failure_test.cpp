// Without an OpenGL 3.3 context the user is told so in a message box, then start-up fails.
// Its own program: the GL version override must be in place before the first context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"

namespace {

std::string g_caption, g_text;
int g_messages = 0;

void RecordMessage(const char* caption, const char* text) {
    g_caption = caption;
    g_text = text;
    ++g_messages;
}

TEST(MainWindow, NoOpenGl33ContextShowsTheMessageAndFails) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
    SetMessageSinkForTest(RecordMessage);
    SetLanguage(3);
    EXPECT_EQ(CreateMainWindow(false), -1);
    EXPECT_EQ(g_messages, 1);
    EXPECT_EQ(g_caption, "Ostrevane");
    EXPECT_EQ(g_text, GetString(1, 3)); // in the language of the settings
    SetMessageSinkForTest(nullptr);
    SetLanguage(-1);
}

} // namespace
