#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "media/media.h"
#include "tests/media/video_fixture.h"
#include "tools/vorbis_encode/vorbis_encode.h"

namespace {

std::unique_ptr<VideoPlayer> Play(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, file) << path;
    return std::make_unique<VideoPlayer>(file);
}

uint32_t Bits(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The first packet of the page at `at` (a page holding one header packet) and the offset of
// the next page.
const uint8_t* PageBody(const std::vector<uint8_t>& file, size_t at, size_t* next) {
    if (at + 27 > file.size() || std::memcmp(&file[at], "OggS", 4) != 0) return nullptr;
    const size_t segments = file[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
        body += file[at + 27 + i];
    *next = at + 27 + segments + body;
    return *next <= file.size() ? &file[at + 27 + segments] : nullptr;
}

} // namespace

TEST(VideoPlayer, DemoVideoIsTheoraFirstThenStereoVorbis) {
    const std::vector<uint8_t> file = ReadFileBytes(DemoVideoPath());
    size_t second = 0, third = 0;
    const uint8_t* theora = PageBody(file, 0, &second);
    ASSERT_NE(nullptr, theora);
    EXPECT_EQ(2, file[5] & 2) << "the first page begins a stream";
    ASSERT_EQ(0, std::memcmp(theora, "\x80theora", 7));
    EXPECT_EQ(640u, Bits(theora + 10, 2) * 16);
    EXPECT_EQ(368u, Bits(theora + 12, 2) * 16);
    EXPECT_EQ(640u, Bits(theora + 14, 3));
    EXPECT_EQ(360u, Bits(theora + 17, 3));
    EXPECT_EQ(25u, Bits(theora + 22, 4) / Bits(theora + 26, 4));
    EXPECT_LE(theora[36], 2) << "colour space";
    EXPECT_EQ(0, theora[41] >> 3 & 3) << "4:2:0";

    const uint8_t* vorbis = PageBody(file, second, &third);
    ASSERT_NE(nullptr, vorbis);
    ASSERT_EQ(0, std::memcmp(vorbis, "\x01vorbis", 7));
    EXPECT_EQ(2, vorbis[11]);
    EXPECT_EQ(48000u, uint32_t(vorbis[12] | vorbis[13] << 8 | vorbis[14] << 16));
}

TEST(VideoPlayer, DemoVideoShowsEveryPictureAtItsTime) {
    auto player = Play(DemoVideoPath());
    const Played played = PlayToEnd(*player);
    ASSERT_EQ(300u, played.pts.size());
    for (size_t i = 0; i < played.pts.size(); ++i)
        ASSERT_DOUBLE_EQ(double(i) / 25.0, played.pts[i]) << i;
    EXPECT_EQ(640u, played.width);
    EXPECT_EQ(360u, played.height);
    EXPECT_FALSE(played.silent);
    EXPECT_TRUE(player->Finished());
    EXPECT_NEAR(12.0, player->Clock(), 0.1);
}

// The fixture's picture (48x32 at 16,16 in an 80x64 frame) holds luma 20 + 5 x row, Cb
// 40 + 8 x column and Cr 200 - 8 x row (rows from its top, chroma counted at half size); the
// frame around it is far from all of these.
TEST(VideoPlayer, PictureIsLumaThenChromaRowsBottomFirst) {
    auto player = Play(FixturePath("layout.ogv"));
    const Played played = PlayToEnd(*player);
    // Six pictures were encoded, the third with two zero-byte duplicates.
    ASSERT_EQ(8u, played.pts.size());
    for (size_t i = 0; i < played.pts.size(); ++i)
        EXPECT_DOUBLE_EQ(double(i) / 25.0, played.pts[i]);
    ASSERT_EQ(48u, played.width);
    ASSERT_EQ(32u, played.height);
    ASSERT_EQ(48u * 32 * 3 / 2, played.first.size());
    const uint8_t* luma = played.first.data();
    for (int r = 0; r < 32; ++r) {
        const int expected = 20 + 5 * (31 - r);
        for (int x = 0; x < 48; ++x)
            ASSERT_NEAR(expected, luma[r * 48 + x], 3) << "row " << r << " column " << x;
    }
    const uint8_t* chroma = luma + 48 * 32;
    for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_NEAR(40 + 8 * x, chroma[r * 48 + x], 4) << "Cb row " << r << " column " << x;
            ASSERT_NEAR(200 - 8 * (15 - r), chroma[r * 48 + 24 + x], 4)
                << "Cr row " << r << " column " << x;
        }
    }
}

TEST(VideoPlayer, SoundFirstFilePlaysItsPicturesSilently) {
    auto player = Play(FixturePath("sound_first.ogv"));
    const Played played = PlayToEnd(*player);
    EXPECT_EQ(10u, played.pts.size());
    EXPECT_TRUE(played.silent);
    EXPECT_TRUE(player->Finished());
    // The thread ended by itself: a stop joins it at once and the player stays ended.
    player->Start(nullptr);
    EXPECT_TRUE(player->Ended());
}

// Frames (not pictures) over 1920x1080 and streams the player cannot show are refused:
// nothing is queued and the thread ends without finishing.
TEST(VideoPlayer, RefusesWhatItCannotShow) {
    const struct {
        const char* file;
        size_t pictures;
    } cases[] = {
        {"frame_1920x1072.ogv", 2}, // the largest frame a Theora stream can have within limits
        {"frame_1920x1088.ogv", 0}, // a 1920x1080 picture, in a frame 8 rows too tall
        {"frame_1936x16.ogv", 0},   {"chroma_422.ogv", 0},     {"colour_space_3.ogv", 0},
        {"zero_rate.ogv", 0},       {"outside_region.ogv", 0}, // picture x offset 8 in a frame as
                                                               // wide as the picture
    };
    for (const auto& c : cases) {
        auto player = Play(FixturePath(c.file));
        const Played played = PlayToEnd(*player);
        EXPECT_EQ(c.pictures, played.pts.size()) << c.file;
        EXPECT_TRUE(player->Ended()) << c.file;
        EXPECT_EQ(c.pictures > 0, player->Finished()) << c.file;
    }
}

// A sound stream whose setup header declares half a gigabyte of codebook entries in under 1 KB
// is refused before the decoder takes them in: the file is refused as a damaged one is.
TEST(VideoPlayer, RefusesASoundSetupOverTheCodebookLimit) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto player = Play(FixturePath("codebook_bomb.ogv"));
    ASSERT_TRUE(WaitFor([&] { return player->Ended(); }));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024); // KiB
    EXPECT_FALSE(player->Finished());
    EXPECT_EQ(0u, player->FrameCount());
    EXPECT_EQ(0u, player->QueuedSoundFrames());
}

TEST(VideoPlayer, WaitsWithSixtyPicturesQueuedUntilStopped) {
    auto player = Play(DemoVideoPath());
    ASSERT_TRUE(WaitFor([&] { return player->FrameCount() >= kVideoQueuedPictures; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(kVideoQueuedPictures, player->FrameCount());
    EXPECT_FALSE(player->Ended());
    player->Start(nullptr);
    EXPECT_TRUE(player->Ended());
    EXPECT_FALSE(player->Finished());
    EXPECT_EQ(kVideoQueuedPictures, player->FrameCount()) << "what was queued stays queued";
    // A second stop finds no thread to join.
    player->Start(nullptr);
    EXPECT_TRUE(player->Ended());
}

// A file whose pictures stop (here: a picture stream without pictures and 8 s of sound) is
// decoded only as far as the sound queue's limit until the sound is pulled.
TEST(VideoPlayer, WaitsWhileTheSoundQueueIsFull) {
    auto player = Play(FixturePath("sound_only.ogv"));
    ASSERT_TRUE(WaitFor([&] { return player->QueuedSoundFrames() > kVideoQueuedSoundFrames; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    // Each read is drained whole: a 4096-byte chunk holds well under a second of sound.
    EXPECT_LT(player->QueuedSoundFrames(), kVideoQueuedSoundFrames + kVideoSoundRate);
    EXPECT_FALSE(player->Ended());

    int16_t block[kVideoPullFrames * 2];
    ASSERT_TRUE(WaitFor([&] {
        player->PullAudio(block);
        return player->Finished();
    }));
    while (player->QueuedSoundFrames() > 0)
        player->PullAudio(block);
    EXPECT_NEAR(8.0, player->Clock(), 0.1);
}

// Pulls hand out the queue's sound and move the clock to its end; with nothing queued they give
// silence, and the clock moves only once no sound is to come.
TEST(VideoPlayer, PullsFollowTheSoundQueue) {
    int16_t block[kVideoPullFrames * 2];
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    VideoPlayer waiting(fdopen(fds[0], "rb")); // the thread waits for bytes that do not come
    std::fill(std::begin(block), std::end(block), int16_t(7));
    waiting.PullAudio(block);
    EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(0.0, waiting.Clock());
    close(fds[1]);
    ASSERT_TRUE(WaitFor([&] { return waiting.Ended(); }));
    waiting.PullAudio(block);
    EXPECT_DOUBLE_EQ(1024.0 / 48000.0, waiting.Clock());

    // 0.4 s of a tone: 18 whole blocks and 768 frames, the rest of the last block padded with
    // frame 767.
    auto player = Play(FixturePath("layout.ogv"));
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    ASSERT_EQ(19200u, player->QueuedSoundFrames());
    for (int i = 0; i < 18; ++i)
        player->PullAudio(block);
    EXPECT_NEAR(18 * 1024 / 48000.0, player->Clock(), 0.001);
    player->PullAudio(block);
    EXPECT_NE(0, block[767 * 2]);
    for (int n = 768; n < 1024; ++n) {
        ASSERT_EQ(block[767 * 2], block[n * 2]) << n;
        ASSERT_EQ(block[767 * 2 + 1], block[n * 2 + 1]) << n;
    }
    EXPECT_NEAR(0.4, player->Clock(), 0.001);
    EXPECT_EQ(0u, player->QueuedSoundFrames());
}

// Sound of other than two channels is consumed as silence at its own pace.
TEST(VideoPlayer, MonoSoundPlaysAsSilenceInTime) {
    auto player = Play(FixturePath("mono.ogv"));
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    int16_t block[kVideoPullFrames * 2];
    player->PullAudio(block);
    EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](int16_t s) { return s == 0; }));
    EXPECT_NEAR(1024 / 48000.0, player->Clock(), 0.001);
    EXPECT_EQ(5u, PlayToEnd(*player).pts.size());
}

// Cut short anywhere, noise, noise after a good start, bytes changed in a good file: the thread
// ends, nothing out of the ordinary is shown, and noise shows nothing at all.
TEST(VideoPlayer, DamagedFilesEndCleanly) {
    const std::vector<uint8_t> whole = ReadFileBytes(FixturePath("layout.ogv"));
    ASSERT_GT(whole.size(), 4000u);
    uint32_t state = 12345;
    auto next = [&state] { return uint8_t((state = state * 1103515245u + 12345u) >> 16); };
    std::vector<std::vector<uint8_t>> noise, damaged;
    for (size_t n = 0; n < whole.size(); n += n < 200 ? 13 : 331)
        damaged.emplace_back(whole.begin(), whole.begin() + long(n));
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> bytes(size_t(500 + 3000 * i));
        for (uint8_t& b : bytes)
            b = next();
        noise.push_back(bytes);
        std::vector<uint8_t> tail(whole.begin(), whole.begin() + 4000);
        tail.insert(tail.end(), bytes.begin(), bytes.end());
        damaged.push_back(tail);
        std::vector<uint8_t> flipped = whole;
        for (int k = 0; k < 20; ++k)
            flipped[(size_t(next()) << 8 | next()) % flipped.size()] ^= uint8_t(1 + next() % 255);
        damaged.push_back(flipped);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
        VideoPlayer player(FileOf(damaged[i]));
        EXPECT_LE(PlayToEnd(player).pts.size(), 8u) << i;
        EXPECT_TRUE(player.Ended()) << i;
    }
    for (const std::vector<uint8_t>& bytes : noise) {
        VideoPlayer player(FileOf(bytes));
        EXPECT_TRUE(PlayToEnd(player).pts.empty());
        EXPECT_TRUE(player.Ended());
        EXPECT_FALSE(player.Finished());
    }
}

// The interview with 200 bytes changed past its first 10,000 (pages of both streams lost) plays
// to its end as the widget sees it (no picture queued, the thread ended at the end of the file)
// within as many pulls of sound as the video's 12 seconds and one more take.
TEST(VideoPlayer, DamagedInterviewPlaysToItsEnd) {
    auto player = Play(FixturePath("interview_damaged.ogv"));
    int16_t block[kVideoPullFrames * 2];
    const int pulls = int(std::ceil(13.0 * kVideoSoundRate / kVideoPullFrames));
    bool ended = false;
    for (int pulled = 0; pulled < pulls && !ended; ++pulled) {
        // As in real time, the thread keeps ahead of what is played.
        ASSERT_TRUE(WaitFor([&] {
            return player->QueuedSoundFrames() >= kVideoPullFrames || player->Ended() ||
                   player->FrameCount() >= kVideoQueuedPictures;
        }));
        player->CurrentPicture();
        ended = player->FrameCount() == 0 && player->Ended() && player->Finished();
        player->PullAudio(block);
    }
    EXPECT_TRUE(ended) << "clock " << player->Clock() << ", " << player->FrameCount()
                       << " pictures queued, ended " << player->Ended() << ", finished "
                       << player->Finished();
}

// A file without a picture stream is refused like a damaged one (the sound stream is taken only
// after a picture stream): not read to its end, not finished, so the widget does not rewind it.
TEST(VideoPlayer, SoundWithoutPictureStreamIsRefused) {
    std::vector<float> tone(4800, 0.25f);
    VideoPlayer player(FileOf(EncodeVorbis({tone, tone}, 48000, 0.0f, 7)));
    ASSERT_TRUE(WaitFor([&] { return player.Ended(); }));
    EXPECT_FALSE(player.Finished());
    EXPECT_EQ(0u, player.QueuedSoundFrames());
    EXPECT_EQ(0u, player.FrameCount());
}

TEST(OpenVideo, OpensTheExtraFolderWithItsSubtitles) {
    ScratchFolder dir;
    dir.Write("clip.ogv", ReadFileBytes(FixturePath("layout.ogv")));
    const std::string srt = "1\n00:00:00,000 --> 00:00:01,000\nHallo\n";
    dir.Write("clip.de.srt", std::vector<uint8_t>(srt.begin(), srt.end()));
    dir.Write("clip.fr.srt", {});

    auto player = OpenVideo("clip.ogv", "clip.%s.srt");
    ASSERT_EQ(1u, player->Tracks().size()) << "an empty file gives no track";
    EXPECT_EQ(3u, player->Tracks()[0].language);
    EXPECT_EQ(8u, PlayToEnd(*player).pts.size());

    auto missing = OpenVideo("other.ogv", "clip.%s.srt");
    EXPECT_TRUE(missing->Ended());
    EXPECT_FALSE(missing->Finished());
    EXPECT_TRUE(missing->Tracks().empty());
    EXPECT_EQ(nullptr, missing->CurrentPicture());

    auto silent = OpenVideo("clip.ogv", nullptr);
    EXPECT_TRUE(silent->Tracks().empty());
}

// The program starts in the build folder, whose extra/ holds the interview and its subtitles.
TEST(OpenVideo, InterviewHasSubtitlesInEveryLanguage) {
    std::unique_ptr<VideoPlayer> player;
    {
        WorkingDirectory cwd(HD_BUILD_DIR);
        player = OpenVideo("interview.ogv", "interview.%s.srt");
    }
    const std::vector<SubtitleTrack>& tracks = player->Tracks();
    ASSERT_EQ(kSubtitleLanguages, tracks.size());
    for (uint32_t language = 0; language < kSubtitleLanguages; ++language) {
        const SubtitleTrack& track = tracks[language];
        EXPECT_EQ(language, track.language);
        ASSERT_EQ(5u, track.entries.size()) << language;
        bool twoLines = false, nonAscii = false;
        for (size_t i = 0; i < track.entries.size(); ++i) {
            const SubtitleEntry& e = track.entries[i];
            EXPECT_LT(e.start, e.end);
            if (i > 0) {
                EXPECT_LE(track.entries[i - 1].end, e.start);
            }
            EXPECT_LE(e.end, 12.0f);
            twoLines = twoLines || e.text.find('\n') != std::string::npos;
            for (unsigned char c : e.text)
                nonAscii = nonAscii || c >= 0x80;
            EXPECT_EQ(std::string::npos, e.text.find('\r'));
        }
        EXPECT_TRUE(twoLines) << language;
        EXPECT_TRUE(nonAscii) << language;
    }
    // The German file has a byte-order mark and CR LF line ends.
    EXPECT_EQ("Willkommen im Museum.", FindSubtitle(tracks, 3, 1.0f));
    EXPECT_EQ("Jedes Bild zeigt seine Nummer\nund seine Zeit in Sekunden.",
              FindSubtitle(tracks, 3, 4.0f));
}
