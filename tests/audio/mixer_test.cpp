#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/audio.h"
#include "game/game.h"
#include "tests/audio/ogg_fixture.h"

namespace {

// The video's sound as a constant (the console is a real game, see below).
struct Stub {
    // Atomic because the threaded test reads both values from its mixer thread.
    std::atomic<bool> videoOn{false};
    std::atomic<int16_t> video{0};
};
Stub g_stub;

class ConstantStream final : public AudioStream {
public:
    bool IsPlaying() override { return g_stub.videoOn; }
    void Pull(int16_t* f) override {
        for (uint32_t i = 0; i < kAudioBlockSamples; ++i)
            f[i] = g_stub.video;
    }
};
ConstantStream g_stream;

void InstallStubs() {
    g_stub.videoOn = false;
    g_stub.video = 0;
    emulation_set_audible(false);
    AudioSetVideoStream(&g_stream);
}

std::vector<int16_t> Mix() {
    // The filler is not zero, so samples the mixer failed to write cannot pass for silence.
    std::vector<int16_t> out(kAudioBlockSamples, 0x5555);
    AudioMixFormat(out.data(), Int16);
    return out;
}

// An effect whose frame f holds (f + 1, -(f + 1)).
SoundEntry Ramp(const char* name, uint32_t frames) {
    SoundEntry e;
    e.name = name;
    // Samples are interleaved, left then right. Frame f of a block's start is found at out[2 * f],
    // and the negated right channel would expose swapped channels.
    for (uint32_t f = 0; f < frames; ++f) {
        e.frames.push_back(static_cast<int16_t>(f + 1));
        e.frames.push_back(static_cast<int16_t>(-static_cast<int32_t>(f + 1)));
    }
    // The length counts frames, so it is half the number of samples in the vector.
    e.length = frames;
    return e;
}

class MixerTest : public testing::Test {
protected:
    void SetUp() override {
        AudioRelease();
        InstallStubs();
        // At full volume the stub's values and the ramps reach the output unscaled.
        g_masterVolume = 1.0f;
        g_musicEnabled = false;
    }
    void TearDown() override {
        AudioRelease();
        AudioSetVideoStream(nullptr);
        emulation_set_audible(false);
        g_audioReady = false;
    }
};

} // namespace

TEST(AudioConversion, Int16AndFloat32) {
    struct Case {
        int32_t sum;
        int16_t int16;
        float float32;
    };
    // A sum is a sample times a volume of 0 to 256. The 16-bit result drops the low eight bits,
    // 128000 / 256 = 500, and the float result divides by 2^23 = 8388608. 40000 * 256 = 10240000
    // is beyond that, so both outputs clamp.
    const Case cases[] = {
        {32767 * 256, 32767, 32767 * 256 * 1.1920929e-7f},
        {40000 * 256, 32767, 1.0f},
        {-40000 * 256, -32768, -1.0f},
        {1 << 23, 32767, 1.0f},
        {-(1 << 23), -32768, -1.0f},
        {128000, 500, 128000 * 1.1920929e-7f},
        {-1, -1, -1.1920929e-7f}, // arithmetic shift rounds down
        {0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioToInt16(c.sum), c.int16) << c.sum;
        EXPECT_FLOAT_EQ(AudioToFloat32(c.sum), c.float32) << c.sum;
    }
}

// Music, effects and the video's sound: a decoded sample rounds to the nearest step.
TEST(AudioConversion, DecodedSampleToInt16) {
    const float step = 1.0f / 32768.0f;
    const struct {
        float sample;
        int16_t int16;
    } cases[] = {
        {0.75f * step, 1}, {-0.75f * step, -1}, {0.25f * step, 0}, {100.6f * step, 101},
        {1.0f, 32767},     {-1.0f, -32768},     {2.5f, 32767},     {-2.5f, -32768},
        {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0},          {0.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleToInt16(c.sample), c.int16) << c.sample;
}

TEST(AudioVolume, MasterVolumeIsClamped) {
    // NaN compares false with everything, so a clamp must deal with it on purpose; it has to end
    // as 0.
    const float cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        AudioSetMasterVolume(c[0]);
        EXPECT_EQ(g_masterVolume.load(), c[1]) << c[0];
    }
}

TEST_F(MixerTest, TheVideoReplacesEveryOtherSource) {
    g_stub.video = 100;
    g_stub.videoOn = true;
    emulation_set_audible(true); // no game runs: the console would be silent anyway
    EXPECT_EQ(Mix(), std::vector<int16_t>(kAudioBlockSamples, 100));
    g_stub.videoOn = false;
    EXPECT_EQ(Mix(), std::vector<int16_t>(kAudioBlockSamples, 0));
    // Once the stream is taken away nothing pulls it.
    g_stub.videoOn = true;
    AudioSetVideoStream(nullptr);
    EXPECT_EQ(Mix()[0], 0);
}

TEST_F(MixerTest, MasterVolumeScalesEverySource) {
    g_stub.videoOn = true;
    g_stub.video = 1000;
    g_masterVolume = 0.5f; // v = 128: 1000 * 128 = 128000 -> 500
    EXPECT_EQ(Mix()[0], 500);
    g_masterVolume = 0.0f;
    EXPECT_EQ(Mix()[0], 0);
    // Float output of the same block.
    g_masterVolume = 1.0f;
    std::vector<float> f(kAudioBlockSamples);
    AudioMixFormat(f.data(), Float32);
    // 1000 * 256 = 256000, divided by 2^23, is about 0.0305.
    EXPECT_FLOAT_EQ(f[0], 1000 * 256 * 1.1920929e-7f);
}

TEST_F(MixerTest, FifthSoundDropsTheOldestAndIdsKeepRising) {
    g_effectEntries.push_back(Ramp("shake", 4096));
    // An unknown name returns 0 and uses up no id, since the first real voice below still gets 1.
    EXPECT_EQ(AudioPlaySound("missing", 1.0f), 0u);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(AudioPlaySound("shake", 1.0f));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(g_soundVoices.size(), kMaxSoundVoices);
    // Voices stand oldest first: with room for four, the fifth call pushes out id 1 and leaves 2
    // to 5.
    EXPECT_EQ(g_soundVoices.front().id, 2u);
    EXPECT_EQ(g_soundVoices.back().id, 5u);
}

// A block is 1024 frames, or 2048 samples. The second block therefore starts at frame 1024, whose
// value is 1025, and reaches the last frame, 1499, at 1499 - 1024 = 475. The voice leaves the list
// only after that block is mixed.
TEST_F(MixerTest, VoiceEndsHeldOnItsLastFrameThenIsDropped) {
    g_effectEntries.push_back(Ramp("a", 1500));
    ASSERT_NE(AudioPlaySound("a", 1.0f), 0u);
    auto out = Mix();
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2047], -1024);
    ASSERT_EQ(g_soundVoices.size(), 1u);
    out = Mix();
    EXPECT_EQ(out[0], 1025);
    EXPECT_EQ(out[2 * 475], 1500); // frame 1499 is the last; then held
    EXPECT_EQ(out[2 * 1023], 1500);
    EXPECT_EQ(out[2 * 1023 + 1], -1500);
    EXPECT_TRUE(g_soundVoices.empty());
    EXPECT_EQ(Mix()[0], 0);
}

// After one block the position equals the length, yet the voice is still listed. It fills a whole
// further block with its last frame before it goes, so 1024 frames take two blocks, just as 1500
// do.
TEST_F(MixerTest, VoiceOfWholeBlocksPlaysOneHeldBlockMore) {
    g_effectEntries.push_back(Ramp("a", 1024));
    AudioPlaySound("a", 1.0f);
    Mix();
    ASSERT_EQ(g_soundVoices.size(), 1u);
    const auto held = Mix();
    EXPECT_EQ(held[0], 1024);
    EXPECT_EQ(held[2047], -1024);
    EXPECT_TRUE(g_soundVoices.empty());
}

TEST_F(MixerTest, VoicesAddUpWithOtherSources) {
    g_effectEntries.push_back(Ramp("a", 4096));
    g_stub.videoOn = true;
    g_stub.video = 31000;
    AudioPlaySound("a", 1.0f);
    AudioPlaySound("a", 1.0f);
    const auto out = Mix();
    // Frame 1000 of the ramp holds 1001 and -1001. The left sum is 33002, above the 16-bit limit,
    // while the right one fits.
    EXPECT_EQ(out[2 * 1000], 32767);     // 31000 + 1001 + 1001 clamps
    EXPECT_EQ(out[2 * 1000 + 1], 28998); // 31000 - 1001 - 1001
}

namespace {

// Both fixed files are well-formed streams, as "invalid" is just an effect's name. Only the
// content of shake varies between tests.
void WriteEffects(const ScratchFolder& dir, const std::vector<uint8_t>& shake) {
    dir.Write("audio/effects/valid.ogg", MakeOgg(2, 48000, 2000));
    dir.Write("audio/effects/invalid.ogg", MakeOgg(2, 48000, 3000));
    dir.Write("audio/effects/shake.ogg", shake);
}

} // namespace

TEST_F(MixerTest, InitLoadsStereo48kEffectsSortedByName) {
    ScratchFolder dir;
    WriteEffects(dir, MakeOgg(2, 48000, 1000));
    EXPECT_EQ(AudioInit(), 0);
    EXPECT_TRUE(g_audioReady);
    // AudioInit replaces the full volume that SetUp had chosen.
    EXPECT_EQ(g_masterVolume.load(), 0.5f);
    EXPECT_FALSE(g_musicEnabled);
    EXPECT_TRUE(g_musicEntries.empty());
    // Without any music file no track is current, which the position shows as ~0u.
    EXPECT_EQ(g_musicPosition, ~0u);
    ASSERT_EQ(g_effectEntries.size(), 3u);
    EXPECT_EQ(g_effectEntries[0].name, "invalid");
    EXPECT_EQ(g_effectEntries[1].name, "shake");
    EXPECT_EQ(g_effectEntries[2].name, "valid");
    EXPECT_EQ(g_effectEntries[1].length, 1000u);
    // 1000 stereo frames make 2000 samples.
    EXPECT_EQ(g_effectEntries[1].frames.size(), 2000u);
    EXPECT_EQ(AudioPlaySound("shake", 1.0f), 1u);
}

TEST_F(MixerTest, RejectedEffectStaysSilentAndMixerIsNotReady) {
    std::vector<uint8_t> garbage(600, 0x4F);
    std::vector<uint8_t> truncated = MakeOgg(2, 48000, 1000);
    truncated.resize(truncated.size() / 3);
    const std::vector<std::vector<uint8_t>> bad = {
        MakeOgg(1, 48000, 1000), // mono
        MakeOgg(2, 44100, 1000), // another rate
        garbage,
        truncated,
    };
    // AudioInit runs again each round with no release between, and the count stays at three, so it
    // replaces the earlier entries instead of adding to them.
    for (size_t i = 0; i < bad.size(); ++i) {
        ScratchFolder dir;
        WriteEffects(dir, bad[i]);
        EXPECT_EQ(AudioInit(), -1) << i;
        EXPECT_FALSE(g_audioReady) << i;
        ASSERT_EQ(g_effectEntries.size(), 3u) << i;
        const SoundEntry& shake = g_effectEntries[2]; // unsorted: list order
        EXPECT_EQ(shake.name, "shake");
        EXPECT_TRUE(shake.frames.empty()) << i;
        // Kept but silent; playing it never reads samples.
        AudioPlaySound("shake", 1.0f);
        EXPECT_EQ(Mix()[0], 0);
    }
}

TEST_F(MixerTest, MissingFilesAreSkipped) {
    ScratchFolder dir;
    dir.Write("audio/effects/shake.ogg", MakeOgg(2, 48000, 500));
    // An empty file counts as absent, like the unwritten invalid.ogg: the result is 0 and no entry
    // appears. A file with unreadable content makes AudioInit fail instead.
    dir.Write("audio/effects/valid.ogg", {});
    EXPECT_EQ(AudioInit(), 0);
    ASSERT_EQ(g_effectEntries.size(), 1u);
    EXPECT_EQ(g_effectEntries[0].name, "shake");
}

TEST_F(MixerTest, PlaylistShuffleAvoidsTheGivenFirstEntry) {
    g_playlist = {0, 1};
    // ~0u matches no entry, so this shuffle may put either one first. The second shuffle names
    // that winner and must therefore give the opposite order.
    AudioShufflePlaylist(~0u);
    const std::vector<uint32_t> first = g_playlist;
    g_playlist = {0, 1};
    AudioShufflePlaylist(first[0]);
    EXPECT_NE(g_playlist[0], first[0]);
    EXPECT_EQ(g_playlist.size(), 2u);
    g_playlist = {0};
    AudioShufflePlaylist(0); // a single entry stays
    EXPECT_EQ(g_playlist, std::vector<uint32_t>{0});
}

TEST_F(MixerTest, TrackEndOpensTheNextAndMusicPausesWhileDisabled) {
    ScratchFolder dir;
    WriteEffects(dir, MakeOgg(2, 48000, 500));
    dir.Write("audio/tovik/theme.ogg", MakeOgg(2, 48000, 1500, 0.5f, 300.0f));
    dir.Write("audio/quovels/theme.ogg", MakeOgg(2, 48000, 3000, 0.5f, 600.0f));
    ASSERT_EQ(AudioInit(), 0);
    ASSERT_EQ(g_musicEntries.size(), 2u);
    // The first track is already open after AudioInit, although music is still disabled.
    ASSERT_EQ(g_musicPosition, 0u);
    const uint32_t firstEntry = g_playlist[0];
    ASSERT_NE(g_musicEntries[firstEntry].decoder, nullptr);
    int16_t block[kAudioBlockSamples];
    EXPECT_FALSE(AudioFillMusic(block)); // not enabled yet
    g_musicEnabled = true;
    g_masterVolume = 1.0f;
    // Music plays through the mixer.
    const auto out = Mix();
    int peak = 0;
    for (int16_t s : out)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // A sine of amplitude 0.5 peaks near 16384 in 16 bits; the lower bound leaves room for lossy
    // coding.
    EXPECT_GT(peak, 8000);
    // The first track ends inside the next block; the other opens.
    EXPECT_TRUE(AudioFillMusic(block));
    // This needs the 1500-frame track to come first: 1024 frames went into the mix above, so 476
    // remain and the other track supplies the last 548 of this block.
    EXPECT_EQ(g_musicPosition, 1u);
    // A finished track gives up its decoder, and the next one is opened in its place.
    EXPECT_EQ(g_musicEntries[firstEntry].decoder, nullptr);
    EXPECT_NE(g_musicEntries[g_playlist[1]].decoder, nullptr);
    // Disabled music keeps its place.
    g_musicEnabled = false;
    EXPECT_FALSE(AudioFillMusic(block));
    EXPECT_EQ(g_musicPosition, 1u);
    // Past the last track the playlist wraps and the other track comes first.
    g_musicEnabled = true;
    const uint32_t lastEntry = g_playlist[1];
    // The 3000-frame track has 3000 - 548 = 2452 frames left, so it ends inside the third of these
    // blocks.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(AudioFillMusic(block));
    EXPECT_EQ(g_musicPosition, 0u);
    EXPECT_NE(g_playlist[0], lastEntry);
    EXPECT_NE(g_musicEntries[g_playlist[0]].decoder, nullptr);
}

TEST_F(MixerTest, UnplayableTrackIsPassedOver) {
    ScratchFolder dir;
    WriteEffects(dir, MakeOgg(2, 48000, 500));
    // g_playlist order from the seeded shuffle decides which entry comes first; make that one
    // good and the other one mono.
    g_playlist = {0, 1};
    // This rehearsal helps only as long as the shuffle inside AudioInit repeats the same order
    // from the same state.
    AudioShufflePlaylist(~0u);
    const uint32_t first = g_playlist[0];
    // The index must match the entry's place in g_musicEntries, or the mono file lands on the
    // wrong track.
    const char* folders[2] = {"audio/tovik/theme.ogg", "audio/quovels/theme.ogg"};
    dir.Write(folders[first], MakeOgg(2, 48000, 1200));
    dir.Write(folders[1 - first], MakeOgg(1, 48000, 1200));
    ASSERT_EQ(AudioInit(), 0);
    g_musicEnabled = true;
    int16_t block[kAudioBlockSamples];
    // Six blocks are 6144 frames, just over five runs of the 1200-frame track, so the search meets
    // the mono track several times.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(AudioFillMusic(block));
    // Only the good track ever opens.
    EXPECT_EQ(g_musicEntries[1 - first].decoder, nullptr);
    EXPECT_LT(g_musicPosition, g_playlist.size());
}

TEST_F(MixerTest, BadFirstTrackFailsInit) {
    ScratchFolder dir;
    WriteEffects(dir, MakeOgg(2, 48000, 500));
    // Both files are bad, so the outcome does not depend on which one the shuffle puts first.
    dir.Write("audio/tovik/theme.ogg", std::vector<uint8_t>(300, 7));
    dir.Write("audio/quovels/theme.ogg", std::vector<uint8_t>(300, 7));
    EXPECT_NE(AudioInit(), 0);
    EXPECT_FALSE(g_audioReady);
}

// The audio thread mixes while the main thread changes what it reads.
TEST_F(MixerTest, MainThreadWritersRaceNothing) {
    // The effect is added before the thread starts, because the loop below changes only the
    // volume, the music switch, the voices and the stream.
    g_effectEntries.push_back(Ramp("a", 3000));
    g_stub.videoOn = true;
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<int16_t> out(kAudioBlockSamples);
        while (!stop.load())
            AudioMixFormat(out.data(), Int16);
    });
    for (int i = 0; i < 2000; ++i) {
        AudioSetMasterVolume(static_cast<float>(i % 10) / 10.0f);
        g_musicEnabled = (i % 2) == 0;
        if (i % 50 == 0) AudioPlaySound("a", 1.0f);
        // The stream is taken away at 0, 200, 400 and so on, and given back at 100, 300, 500.
        if (i % 100 == 0) AudioSetVideoStream(i % 200 == 0 ? nullptr : &g_stream);
    }
    stop = true;
    // The join must come first, since the voice list is then read with no other thread at work.
    mixer.join();
    EXPECT_LE(g_soundVoices.size(), kMaxSoundVoices);
}

TEST_F(MixerTest, NoPlayableTrackLeavesSilenceAndStopsSearching) {
    ScratchFolder dir;
    WriteEffects(dir, MakeOgg(2, 48000, 500));
    dir.Write("audio/tovik/theme.ogg", MakeOgg(2, 48000, 1100));
    dir.Write("audio/quovels/theme.ogg", MakeOgg(2, 48000, 1100));
    ASSERT_EQ(AudioInit(), 0);
    // Both tracks go bad once the first has started.
    static const uint8_t kGarbage[64] = {'O', 'g', 'g', 'S'};
    // The track opened by AudioInit still plays its 1100 frames; the garbage matters when a track
    // is opened afterwards.
    for (SoundEntry& e : g_musicEntries) {
        e.bytes = kGarbage;
        e.length = sizeof kGarbage;
    }
    g_musicEnabled = true;
    int16_t block[kAudioBlockSamples];
    ASSERT_TRUE(AudioFillMusic(block));
    // The value 77 shows that the rest of the block is really overwritten with silence.
    std::fill(std::begin(block), std::end(block), int16_t{77});
    ASSERT_TRUE(AudioFillMusic(block)); // the track ends after 76 frames, then silence
    EXPECT_EQ(block[2 * 100], 0);
    EXPECT_EQ(block[kAudioBlockSamples - 1], 0);
    EXPECT_FALSE(AudioFillMusic(block)); // nothing more is streamed
    for (const SoundEntry& e : g_musicEntries)
        EXPECT_EQ(e.decoder, nullptr);
}
