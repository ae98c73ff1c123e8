#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <ogg/ogg.h>

#include "tools/demo/demo.h"
#include "tools/demo_video/demo_video.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Byte offsets in the Theora identification header.
constexpr size_t kHeaderPictureX = 20;
// The field is four bytes long, and the zero-rate fixture clears all of them.
constexpr size_t kHeaderRateDenominator = 26;
constexpr size_t kHeaderColourSpace = 36;

// Rows in the table may leave out trailing fields and then get two flat pictures and no sound. The
// sound length has no effect when the format has no sound channels.
struct Fixture {
    const char* name;
    OgvFormat format;
    int pictures = 2;
    double soundSeconds = 0.0;
    bool layout = false; // the gradients of "layout.ogv"
};

// Luma 20 + 5 x row, Cb 40 + 8 x chroma column, Cr 200 - 8 x chroma row, counted inside the
// picture from its top left; around the picture luma 250 and chroma 20 and 230.
void DrawLayout(const OgvFormat& f, YCbCrPicture& p) {
    // The surround is painted first and the picture over it. Its values lie outside the gradients
    // of the 48 x 32 layout picture, whose luma ends at 175, Cb at 224 and Cr at 80, so a wrongly
    // placed crop shows. More than 48 rows or 54 columns would wrap the 8-bit values.
    std::fill(p.y.begin(), p.y.end(), 250);
    std::fill(p.cb.begin(), p.cb.end(), 20);
    std::fill(p.cr.begin(), p.cr.end(), 230);
    for (uint32_t y = 0; y < f.pictureHeight; ++y)
        for (uint32_t x = 0; x < f.pictureWidth; ++x)
            p.y[(f.pictureY + y) * p.width + f.pictureX + x] = uint8_t(20 + 5 * y);
    // Halves both directions, so this fits 4:2:0 planes only. The picture offset must be even for
    // the chroma to line up with the luma.
    const uint32_t cw = p.width / 2;
    for (uint32_t y = 0; y < f.pictureHeight / 2; ++y) {
        for (uint32_t x = 0; x < f.pictureWidth / 2; ++x) {
            const size_t at = (f.pictureY / 2 + y) * cw + f.pictureX / 2 + x;
            p.cb[at] = uint8_t(40 + 8 * x);
            p.cr[at] = uint8_t(200 - 8 * y);
        }
    }
}

bool Write(const Fixture& fixture, const std::string& outFolder, std::string& error) {
    OgvWriter writer;
    if (!writer.Open(fixture.format, error)) return false;
    const OgvFormat& f = fixture.format;
    const int frames = int(std::lround(fixture.soundSeconds * double(f.soundRate)));
    // The length of one picture. Without pictures the loop's single pass sends all the sound at
    // once.
    const double seconds =
        fixture.pictures > 0 ? double(f.rateDenominator) / double(f.rateNumerator) : 0.0;
    int written = 0;
    // Runs one pass more than there are pictures; the last one just sends the remaining sound. In
    // layout.ogv six pictures at 25 a second cover about 11520 of the 19200 sound frames, and the
    // last pass adds the other 7680 or so. Each limit is computed from the start, so rounding does
    // not build up.
    for (int i = 0; i <= fixture.pictures; ++i) {
        // The sound up to the end of picture i, all of it after the last one.
        const int until = i == fixture.pictures
                              ? frames
                              : std::min(frames, int((i + 1) * seconds * double(f.soundRate)));
        if (f.soundChannels > 0 && until > written) {
            std::vector<std::vector<float>> planes(size_t(f.soundChannels),
                                                   std::vector<float>(size_t(until - written)));
            // k counts from the start of the sound, so the tone runs on without a jump between
            // pieces.
            for (int k = written; k < until; ++k)
                for (size_t c = 0; c < planes.size(); ++c)
                    planes[c][size_t(k - written)] =
                        float(0.25 * std::sin(2 * kPi * 440.0 * k / double(f.soundRate)));
            // Taken after planes is fully built, since its buffers must stay in place until
            // AddSound returns.
            std::vector<const float*> pointers;
            for (const std::vector<float>& plane : planes)
                pointers.push_back(plane.data());
            writer.AddSound(pointers.data(), until - written);
            written = until;
        }
        if (i == fixture.pictures) break;
        YCbCrPicture picture = writer.NewPicture();
        if (fixture.layout) {
            DrawLayout(f, picture);
            // The third picture comes three times: twice as zero-byte duplicates.
            writer.AddPicture(picture, i == 2 ? 2 : 0);
        } else {
            // A flat grey that differs from one picture to the next: 40, 60 and so on up to 180,
            // then 40 again from the ninth.
            std::fill(picture.y.begin(), picture.y.end(), uint8_t(40 + 20 * (i % 8)));
            writer.AddPicture(picture);
        }
    }
    return WriteFile(outFolder + "/" + fixture.name, writer.Finish(), error);
}

// The base for most fixtures: 32 is a multiple of 16, so the picture fills the whole frame and
// needs no offset.
OgvFormat Small() {
    OgvFormat f;
    f.frameWidth = f.frameHeight = f.pictureWidth = f.pictureHeight = 32;
    f.soundChannels = 0;
    return f;
}

// Splits the spare rows evenly above and below the picture. 1080 is not a multiple of 16, so it
// sits in a frame of 1088 with 4 rows on either side.
OgvFormat Sized(uint32_t frameWidth, uint32_t frameHeight, uint32_t pictureHeight) {
    OgvFormat f = Small();
    f.frameWidth = f.pictureWidth = frameWidth;
    f.frameHeight = frameHeight;
    f.pictureHeight = pictureHeight;
    f.pictureY = (frameHeight - pictureHeight) / 2;
    f.quality = 8;
    return f;
}

// The writer still encodes a normal 32 x 32 stream; the patch changes just the header bytes, so
// the file contradicts itself only there.
OgvFormat Patched(std::function<void(std::vector<uint8_t>&)> patch) {
    OgvFormat f = Small();
    f.patchHeader = std::move(patch);
    return f;
}

// A Vorbis setup header of 64 ordered codebooks of 8,388,607 entries each in under 1 KB: the
// decoder would keep half a gigabyte of code lengths for it before finding the rest missing.
void CodebookBomb(std::vector<uint8_t>& setup) {
    constexpr unsigned long kBooks = 64, kEntries = (1ul << 23) - 1;
    oggpack_buffer b;
    oggpack_writeinit(&b);
    oggpack_write(&b, 5, 8);
    for (char c : std::string("vorbis"))
        oggpack_write(&b, static_cast<unsigned char>(c), 8);
    oggpack_write(&b, kBooks - 1, 8);
    for (unsigned long n = 0; n < kBooks; ++n) {
        oggpack_write(&b, 0x564342, 24);
        oggpack_write(&b, 1, 16); // dimensions
        oggpack_write(&b, kEntries, 24);
        oggpack_write(&b, 1, 1);         // ordered
        oggpack_write(&b, 22, 5);        // the first code length, 23
        oggpack_write(&b, kEntries, 23); // one run of every entry
        oggpack_write(&b, 0, 4);         // no lookup table
    }
    const unsigned char* bytes = oggpack_get_buffer(&b);
    setup.assign(bytes, bytes + oggpack_bytes(&b));
    oggpack_writeclear(&b);
}

} // namespace

bool MakeVideoFixtures(const std::string& outFolder, std::string& error) {
    OgvFormat layout;
    layout.frameWidth = 80;
    layout.frameHeight = 64;
    layout.pictureWidth = 48;
    layout.pictureHeight = 32;
    layout.pictureX = 16;
    layout.pictureY = 16;
    layout.quality = 63;

    OgvFormat soundFirst = Small();
    soundFirst.soundChannels = 2;
    soundFirst.soundFirst = true;

    OgvFormat soundOnly = Small();
    soundOnly.soundChannels = 2;

    OgvFormat mono = Small();
    mono.soundChannels = 1;

    // A 4:3 picture without sound, for fitting tests.
    OgvFormat picture43 = Small();
    picture43.frameWidth = picture43.pictureWidth = 640;
    picture43.frameHeight = picture43.pictureHeight = 480;
    picture43.quality = 8;

    OgvFormat chroma422 = Small();
    chroma422.chroma422 = true;

    OgvFormat bomb = Small();
    bomb.soundChannels = 2;
    bomb.patchSoundSetup = CodebookBomb;

    const Fixture fixtures[] = {
        {"layout.ogv", layout, 6, 0.4, true},
        {"sound_first.ogv", soundFirst, 10, 0.4},
        {"sound_only.ogv", soundOnly, 0, 8.0},
        {"mono.ogv", mono, 5, 1.0},
        {"picture_640x480.ogv", picture43, 1},
        {"frame_1920x1088.ogv", Sized(1920, 1088, 1080)},
        {"frame_1920x1072.ogv", Sized(1920, 1072, 1072)},
        {"frame_1936x16.ogv", Sized(1936, 16, 16)},
        {"chroma_422.ogv", chroma422},
        {"colour_space_3.ogv",
         Patched([](std::vector<uint8_t>& h) { h.at(kHeaderColourSpace) = 3; })},
        {"zero_rate.ogv", Patched([](std::vector<uint8_t>& h) {
             for (size_t i = 0; i < 4; ++i)
                 h.at(kHeaderRateDenominator + i) = 0;
         })},
        {"outside_region.ogv", Patched([](std::vector<uint8_t>& h) { h.at(kHeaderPictureX) = 8; })},
        {"codebook_bomb.ogv", bomb, 2, 0.1},
    };
    for (const Fixture& fixture : fixtures) {
        if (!Write(fixture, outFolder, error)) {
            error = std::string(fixture.name) + ": " + error;
            return false;
        }
    }
    return true;
}

bool MakeDamagedInterview(const std::string& interview, const std::string& outFolder,
                          std::string& error) {
    std::ifstream in(interview, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    constexpr size_t kKept = 10000;
    if (bytes.size() <= kKept) {
        error = interview + ": too short to damage";
        return false;
    }
    // The engine's raw output, which is the same everywhere (a distribution's is not).
    std::mt19937 random(28);
    for (int i = 0; i < 200; ++i) {
        const size_t at = kKept + random() % (bytes.size() - kKept);
        bytes[at] = uint8_t(random());
    }
    return WriteFile(outFolder + "/interview_damaged.ogv", bytes, error);
}
