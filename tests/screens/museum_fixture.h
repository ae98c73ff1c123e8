#pragma once

// The real screens over the demo archive, with a fixture video and subtitle files in the extra/
// folder of a scratch working directory, for the museum's flow tests: script in, state out.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "screens/museum_menu.h"
#include "tests/media/video_fixture.h"
#include "tests/ui/harness/harness.h"

class MuseumTest : public UiTest {
protected:
    // Builds the screens with a test video as extra/interview.ogv ("" for none) and subtitle
    // files by language code.
    void Start(const std::string& video, const std::map<std::string, std::string>& subtitles = {}) {
        if (!video.empty()) m_folder.Write("interview.ogv", ReadFileBytes(FixturePath(video)));
        for (const auto& [code, text] : subtitles)
            m_folder.Write("interview." + code + ".srt",
                           std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(StartFrontEnd());
        m_museum = dynamic_cast<MuseumMenu*>(GetMenu(kMuseumMenu));
        ASSERT_NE(m_museum, nullptr);
    }

    // Game select, then the museum of a game, without transitions.
    void Enter(int game) {
        SetCurrentGame(game);
        SetMenu(kGameSelectMenu, false);
        SetMenu(kMuseumMenu, false);
    }

    // Pulls the video's sound as the mixer does while it plays: one block.
    static void Pull() {
        int16_t block[kAudioBlockSamples];
        AudioMixFormat(block, Int16);
    }

    // Waits until the current player has decoded its first picture.
    bool FirstPicture() {
        return WaitFor([&] { return Player()->FrameCount() > 0 || Player()->Ended(); }) &&
               Player()->FrameCount() > 0;
    }

    // Waits until the current player has decoded its whole (short) file, sound included.
    bool Decoded() {
        return WaitFor([&] { return Player()->Finished(); });
    }

    MuseumMenu& Museum() { return *m_museum; }
    Video& TheVideo() { return m_museum->GetVideo(); }
    VideoPlayer* Player() { return TheVideo().Player(); }
    CpuTexture* VideoTexture() { return static_cast<CpuTexture*>(FindTexture("avplayer")); }

    ScratchFolder m_folder; // the working directory of the test
    MuseumMenu* m_museum = nullptr;
};
