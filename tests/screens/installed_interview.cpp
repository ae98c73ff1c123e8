// Run by the install test (tests/app/install_test.cpp) as a copy beside the installed program,
// from /: the program driver takes the program into the first game's museum, whose interview
// must have opened from the installed extra/ folder given as the argument, with its subtitles.
// Exit 0 when it did, else 1 with the reason on standard error.

#include <cstdio>
#include <filesystem>

#include "screens/museum_menu.h"
#include "tests/app/driver/driver.h"

namespace {

int Fail(const char* reason) {
    std::fprintf(stderr, "installed interview: %s\n", reason);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: installed-interview EXTRA_FOLDER");
    ProgramEnvironment env("installed_interview");
    ProgramDriver program;
    if (!program.Start({"harrowmoor", "-windowed"})) return Fail("the program did not start");
    if (ExtraFolder() != argv[1]) return Fail(("extra folder " + ExtraFolder()).c_str());
    // Past the splash (keys count once its logos are over) to game select.
    for (int i = 0; i < 100 && CurrentMenuId() != kGameSelectMenu; ++i) {
        program.Tap(kKeySpace);
        if (!program.Frames(8)) return Fail("the program ended");
    }
    if (!program.Until([] { return Settled(kGameSelectMenu); }) || g_settings.currentGame != 0)
        return Fail("no game select on the first game");
    // Museum, the button under Play: the first game's museum opens on the video.
    program.Tap(kKeyDown);
    program.Tap(kKeyEnter);
    if (!program.Until([] { return Settled(kMuseumMenu); })) return Fail("no museum");
    Video& video = dynamic_cast<MuseumMenu*>(GetMenu(kMuseumMenu))->GetVideo();
    if (!program.Until([&] { return video.Player()->FrameCount() > 0; }))
        return Fail("the interview shows no picture");
    const bool subtitles = video.Player()->Tracks().size() == kSubtitleLanguages;
    program.Stop();
    return subtitles ? 0 : Fail("the interview has not every subtitle track");
}
