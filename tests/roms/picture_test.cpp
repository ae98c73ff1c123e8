// Runs the picture programs through the headless runner and checks the PNG it writes against
// colours computed here from each program's set-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A 5-bit channel widened to 8 bits as the runner writes it.
int widen(int c) {
    return (c << 3) | (c >> 2);
}

Rgb from5(int r, int g, int b) {
    return {widen(r), widen(g), widen(b)};
}

// A 15-bit palette colour (red bits 0-4).
Rgb from15(uint32_t c) {
    return from5(c & 31, (c >> 5) & 31, (c >> 10) & 31);
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // bottom row first
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Runs IMAGE for `frames` frames and loads the last frame.
bool run_picture(const std::string& program, int frames, Picture& out) {
    const std::string image = std::string(HD_ROM_DIR) + "/" + program + ".sfc";
    const std::string png = std::string(HD_WORK_DIR) + "/" + program + ".png";
    const std::string command = std::string(HD_CONSOLE_RUN) + " --frames " +
                                std::to_string(frames) + " --png " + png + " " + image;
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    DecodedImage picture;
    if (!DecodeImage(file.data(), file.size(), 3, picture)) return false;
    out.width = int(picture.width);
    out.height = int(picture.height);
    out.rgb = std::move(picture.pixels);
    return true;
}

// Compares the size and every pixel with `want`; reports the first few mismatches.
void expect_picture(const Picture& picture, const std::function<Rgb(int, int)>& want,
                    int width = 256, int height = 224) {
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    int failures = 0;
    for (int y = 0; y < picture.height && failures < 5; ++y)
        for (int x = 0; x < picture.width && failures < 5; ++x)
            if (!(picture.at(x, y) == want(x, y))) {
                ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << picture.at(x, y)
                              << ", want " << want(x, y);
                ++failures;
            }
}

TEST(Picture, HdmaChangesTheBackdropPerLine) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_hdma", 3, picture));
    expect_picture(picture, [](int, int y) { return from5(y & 31, (y >> 2) & 31, 31 - (y & 31)); });
}

TEST(Picture, IndirectHdmaRunsWriteOnceForCount128) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_hdma_indirect", 3, picture));
    // $80: one write, then 127 lines of waiting; the second run writes white on row 128
    expect_picture(picture, [](int, int y) { return y < 128 ? from5(0, 0, 31) : from15(0x7FFF); });
}

TEST(Picture, ScrolledTilesAndSprites) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_tiles", 3, picture));
    const Rgb palette[4] = {from15(0x4210), from15(0x001F), from15(0x03E0), from15(0x7C00)};
    const Rgb white = from15(0x7FFF);
    expect_picture(picture, [&](int x, int y) {
        if (x >= 100 && x < 108 && y >= 50 && y < 58) return white; // sprite 0
        if (x < 4 && y >= 80 && y < 88) return white;               // sprite 1 at X = -4
        // background row = line + V + 1, column = x + H; tile pixel (x + y) & 3
        const int bx = (x + 3) & 7, by = (y + 5 + 1) & 7;
        return palette[(bx + by) & 3];
    });
}

TEST(Picture, ClipWindowAndFixedColourAdd) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_effects", 3, picture));
    // window [40, 80] hides BG1 on columns 40-79; column 80 shows it again
    expect_picture(picture, [](int x, int) {
        if (x >= 40 && x < 80) return from5(0, 0, 8);
        return from5(16 + 4, 6, 0);
    });
}

TEST(Picture, MasterBrightness) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_brightness", 3, picture));
    // each channel c becomes floor(c x 8 / 15 + 0.5)
    expect_picture(picture, [](int, int) { return from5(17, 1, 9); });
}

TEST(Picture, Mode7ScaledPlane) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_mode7", 3, picture));
    expect_picture(picture, [](int x, int y) {
        // X = A x xx with A = 2.0; Y = D x (line + V + 1) with D = 1.0
        const int column = (2 * x) & 7, row = (y + 1) & 7;
        const int k = column + 1 + 8 * (row & 1);
        return from15(static_cast<uint32_t>(k | ((31 - k) << 5) | (((2 * k) & 31) << 10)));
    });
}

TEST(Picture, SpritePrioritiesAgainstTilePriority) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_sprites", 3, picture));
    const Rgb green = from15(0x03E0), blue = from15(0x7C00), yellow = from15(0x03FF);
    const Rgb white = from15(0x7FFF), magenta = from15(0x7C1F);
    auto inside = [](int x, int y, int sx, int sy, int size) {
        return x >= sx && x < sx + size && y >= sy && y < sy + size;
    };
    expect_picture(picture, [&](int x, int y) {
        // mode 1: sprites of priority 1 stay behind BG1 whatever its tile priority, priority 2
        // shows over priority-0 tiles only, priority 3 over both
        if (inside(x, y, 60, 60, 8)) return blue;
        if (inside(x, y, 60, 100, 8) || inside(x, y, 200, 100, 8)) return yellow;
        // the flipped 16x16 sprite: its right-hand tiles (colour 2) on the left
        if (inside(x, y, 100, 150, 16)) return x < 108 ? magenta : white;
        return green;
    });
}

TEST(Picture, SubScreenAddHalfAndSubtract) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_submath", 3, picture));
    expect_picture(picture, [](int x, int y) {
        // left half: the sub screen is the fixed-colour backdrop (0): no change, not halved
        if (x < 128) return from5(16, 8, 4);
        // right half: (16, 8, 4) with (8, 4, 2): add-half above line 112, subtract below
        return y < 112 ? from5(12, 6, 3) : from5(8, 4, 2);
    });
}

TEST(Picture, TwoWindowsWithOrAndLogic) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_windows", 3, picture));
    // windows [40, 80] and [60, 100] hide BG1 (red) over the blue backdrop; a window's band
    // ends before its right edge: OR hides columns 40-99, AND hides 60-79
    expect_picture(picture, [](int x, int y) {
        const bool hidden = y < 112 ? (x >= 40 && x < 100) : (x >= 60 && x < 80);
        return hidden ? from15(0x7C00) : from15(0x001F);
    });
}

TEST(Picture, MosaicBlocks) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_mosaic", 3, picture));
    const Rgb palette[4] = {from15(0x4210), from15(0x001F), from15(0x03E0), from15(0x7C00)};
    expect_picture(picture, [&](int x, int y) {
        // the block's first column and line; background row = line + 1 (V = 0 + 1)
        const int bx = x & ~1, by = (y & ~1) + 1;
        return palette[(bx + by) & 3];
    });
}

TEST(Picture, ChangesInTheMiddleOfTheFrame) {
    Picture picture;
    ASSERT_TRUE(run_picture("picture_split", 4, picture));
    expect_picture(picture, [](int x, int y) {
        // a write during line 100 (the V-timer IRQ) takes effect from row 100, the next line;
        // the palette write during line 150 leaves rows 0-149 red
        const int h = y < 100 ? 0 : 1;
        const int index = (((x + h) & 7) + ((y + 1) & 7)) & 3;
        const uint32_t colours[4] = {0x4210, y < 150 ? 0x001Fu : 0x7FFFu, 0x03E0, 0x7C00};
        return from15(colours[index]);
    });
}

TEST(Picture, FrameGeometry) {
    struct Case {
        const char* program;
        int width, height;
        Rgb backdrop;
    };
    const Case cases[] = {
        {"picture_overscan", 256, 239, from5(3, 7, 11)},   // 239 lines
        {"picture_hires", 512, 224, from5(20, 10, 5)},     // mode 5
        {"picture_interlace", 512, 448, from5(1, 30, 17)}, // mode 5, interlaced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Picture picture;
        ASSERT_TRUE(run_picture(c.program, 3, picture));
        expect_picture(
            picture, [&](int, int) { return c.backdrop; }, c.width, c.height);
    }
}

} // namespace
