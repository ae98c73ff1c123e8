// Ogg Vorbis streams whose headers lie about their lengths and sizes: the mixer refuses them as
// it refuses any unreadable file, and well-formed headers of any size still open.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "tests/audio/ogg_fixture.h"

namespace {

class OggHeaderTest : public testing::Test {
protected:
    void SetUp() override { AudioRelease(); }
    void TearDown() override {
        AudioRelease();
        g_audioReady = false;
    }
};

// The effect "shake" holds `shake`; true when it decoded into frames.
bool ShakeDecodes(const std::vector<uint8_t>& shake) {
    ScratchFolder dir;
    dir.Write("audio/effects/valid.ogg", MakeOgg(2, 48000, 500));
    dir.Write("audio/effects/invalid.ogg", MakeOgg(2, 48000, 500));
    dir.Write("audio/effects/shake.ogg", shake);
    const int result = AudioInit();
    bool decoded = false;
    for (const SoundEntry& e : g_effectEntries)
        if (e.name == "shake") decoded = !e.frames.empty();
    EXPECT_EQ(result == 0, decoded);
    AudioRelease();
    return decoded;
}

// Both music tracks hold `track`; true when the mixer starts with it.
bool TrackOpens(const std::vector<uint8_t>& track) {
    ScratchFolder dir;
    dir.Write("audio/effects/valid.ogg", MakeOgg(2, 48000, 500));
    dir.Write("audio/effects/invalid.ogg", MakeOgg(2, 48000, 500));
    dir.Write("audio/effects/shake.ogg", MakeOgg(2, 48000, 500));
    dir.Write("audio/tovik/theme.ogg", track);
    dir.Write("audio/quovels/theme.ogg", track);
    const bool opened = AudioInit() == 0;
    AudioRelease();
    return opened;
}

std::vector<uint8_t> ReadCorpus(const char* name) {
    const char* root = std::getenv("HD_SOURCE_DIR");
    const std::string path =
        std::string(root != nullptr ? root : ".") + "/fuzz/corpus/ogg_fuzz/" + name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Offset of the first occurrence of `text`, or npos.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text) {
    const auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

} // namespace

// Negative vendor length, negative comment length, a comment count far beyond the packet, a
// codebook of two entries in 65535 dimensions, 64 ordered codebooks of 8 million entries each
// in 950 bytes (refused before the decoder allocates them).
TEST_F(OggHeaderTest, FuzzedHeadersAreRefused) {
    for (const char* name : {"crash-vendor-length", "crash-comment-length", "crash-comment-count",
                             "crash-codebook-dimensions", "oom-codebook-entries"}) {
        const std::vector<uint8_t> bytes = ReadCorpus(name);
        ASSERT_GT(bytes.size(), 50u) << name;
        EXPECT_FALSE(ShakeDecodes(bytes)) << name;
        EXPECT_FALSE(TrackOpens(bytes)) << name;
    }
    const std::vector<uint8_t> bomb = ReadCorpus("oom-codebook-entries");
    EXPECT_FALSE(VorbisCodebooksFit(bomb.data(), bomb.size()));
    for (const char* name : {"crash-codebook-dimensions", "stereo-48k-chained.ogg"}) {
        const std::vector<uint8_t> bytes = ReadCorpus(name);
        EXPECT_TRUE(VorbisCodebooksFit(bytes.data(), bytes.size())) << name;
    }
}

// A comment list of 40001 entries, spread over several pages, ending with a comment of 100 bytes.
std::vector<uint8_t> LongCommentOgg() {
    std::vector<std::string> comments(40000, "K=v");
    comments.push_back("B=" + std::string(98, 'b'));
    return MakeOgg(2, 48000, 1000, 0.3f, 440.0f, comments);
}

TEST_F(OggHeaderTest, LongCommentHeaderOverSeveralPagesOpens) {
    const std::vector<uint8_t> bytes = LongCommentOgg();
    const size_t last = Find(bytes, "B=bbbb");
    ASSERT_NE(last, std::string::npos);
    size_t pages = 0;
    for (size_t at = 0; at + 4 <= last; ++at)
        pages += std::memcmp(bytes.data() + at, "OggS", 4) == 0;
    EXPECT_GE(pages, 3u); // the identification page, then the comment packet's first pages
    EXPECT_TRUE(ShakeDecodes(bytes));
    EXPECT_TRUE(TrackOpens(bytes));
}

// A bad length on a later page of the comment packet.
TEST_F(OggHeaderTest, LengthOnALaterPageIsChecked) {
    const std::vector<uint8_t> good = LongCommentOgg();
    const size_t last = Find(good, "B=bbbb");
    ASSERT_NE(last, std::string::npos);
    ASSERT_EQ(good[last - 4], 100); // its length field, on the same page
    struct Case {
        const char* what;
        uint32_t length;
    };
    const Case cases[] = {
        {"negative", 0xFFFFFFF0u},
        {"past the packet", 100 + 2}, // only the framing byte follows
        {"huge", 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        Put32(bad, last - 4, c.length);
        EXPECT_FALSE(ShakeDecodes(bad)) << c.what;
    }
    // The list's count raised past what the packet holds.
    const size_t count = Find(good, "K=v") - 8;
    ASSERT_EQ(good[count] | good[count + 1] << 8, 40001);
    std::vector<uint8_t> bad = good;
    Put32(bad, count, 0x40000000u);
    EXPECT_FALSE(ShakeDecodes(bad));
}
