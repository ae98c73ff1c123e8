#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "audio/audio.h"
#include "gfx/gfx.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "store/store.h"
#include "tools/demo/demo.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;

// The tests share one global index and only read it, so it is built once for the suite rather than
// before each test.
class DemoData : public ::testing::Test {
protected:
    // The archive index of the blobs linked into this test, which are the program's.
    static void SetUpTestSuite() {
        // The two ids are also the names of the folders under HD_DEMO_OUT that the byte-for-byte
        // test walks.
        const PlatformBlob a = GetBlob(1024), b = GetBlob(1025);
        BuildArchiveIndex(a.data, a.size, b.data, b.size);
    }
    // The index is a global that outlives the suite, so it is emptied for whatever runs next in
    // the same process.
    static void TearDownTestSuite() { g_archiveIndex.clear(); }

    // False means either that the name is not in the index or that its bytes do not decode. Names
    // must be spelled with backslashes, as the index holds them. The 4 matches the pixel tests
    // below, which step through the image at four bytes a pixel.
    static bool Decode(const std::string& name, DecodedImage& image) {
        const ArchiveEntry* e = FindArchiveEntry(name);
        return e != nullptr && DecodeImage(e->data, e->size, 4, image);
    }
};

// A file that cannot be opened gives an empty vector, not an error, so a caller that compares two
// files must also check that one of them is not empty.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Page loader that records the names it is asked for.
std::vector<std::string> g_requestedPages;
std::unique_ptr<Texture> RecordPage(const char* pathFormat, const char* name) {
    // A longer path would be cut to 255 characters plus the terminator.
    char path[256];
    std::snprintf(path, sizeof path, pathFormat, name);
    g_requestedPages.push_back(path);
    // The font gets no texture, yet must still fill its glyph table, which is what the tests look
    // at.
    return nullptr;
}

// These complete the path format "fonts\\%s" in both font tests.
const char* const kFonts[] = {"quovels", "tovik", "static", "arial"};

TEST_F(DemoData, FontsParseWithThePagesTheyNameInTheArchive) {
    for (const char* name : kFonts) {
        SCOPED_TRACE(name);
        // Cleared for each font, so that the count below covers the pages of this font alone.
        g_requestedPages.clear();
        Font font(RecordPage, "fonts\\%s", name);
        // An assertion rather than an expectation, because the checks that follow mean nothing for
        // a table that did not parse.
        ASSERT_GT(font.glyphs.size(), 200u);
        EXPECT_GE(font.lineHeight, 30);
        EXPECT_LE(font.lineHeight, 90);
        EXPECT_GT(font.base, 0);
        EXPECT_LT(font.base, font.lineHeight);
        ASSERT_EQ(1u, g_requestedPages.size());
        DecodedImage page;
        // The recorded name is used as it stands, which proves that the page a font asks for is
        // really in the index.
        ASSERT_TRUE(Decode(g_requestedPages[0], page)) << g_requestedPages[0];
        for (size_t i = 0; i < font.glyphs.size(); ++i) {
            const Glyph& g = font.glyphs[i];
            if (i > 0) {
                // Strictly less means the table is sorted and holds no code point twice.
                EXPECT_LT(font.glyphs[i - 1].codePoint, g.codePoint);
            }
            // One page was requested, so page 0 is the only valid number.
            EXPECT_EQ(0, g.page) << g.codePoint;
            // A glyph may end exactly on the page's edge: x 500 with width 12 fits a page 512
            // wide, width 13 does not.
            EXPECT_LE(uint32_t(g.sourceX) + g.width, page.width) << g.codePoint;
            EXPECT_LE(uint32_t(g.sourceY) + g.height, page.height) << g.codePoint;
            EXPECT_GT(g.advance, 0) << g.codePoint;
        }
        // A space has no pixels, hence width 0, but the loop above still demanded a positive
        // advance from it.
        const Glyph* space = Font::FindGlyph(&font, ' ');
        ASSERT_NE(nullptr, space);
        EXPECT_EQ(32u, space->codePoint);
        EXPECT_EQ(0, space->width);
        ASSERT_NE(nullptr, font.fallback);
        // U+FFFD is Unicode's replacement character.
        EXPECT_EQ(0xFFFDu, font.fallback->codePoint);
        // Pairs come from the face: a capital A before V or W is drawn closer.
        EXPECT_LT(font.Kerning('A', 'V'), 0);
        // A pair without an adjustment gives 0; U+20AC is the euro sign.
        EXPECT_EQ(0, font.Kerning('V', 0x20AC));
    }
}

// The needed set joins three sources: the localized strings, a literal list of accented letters
// and punctuation, and printable ASCII. The list and the ASCII range keep letters covered even
// when no current string uses them.
TEST_F(DemoData, FontsCoverEveryLetterOfTheFiveLanguages) {
    std::set<uint32_t> needed;
    for (uint32_t key = 0; key < kStringCount; ++key) {
        for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
            const char* text = LocalizedStrings[key][lang];
            // An entry may be null for some language, and it then adds nothing to the set.
            if (text == nullptr) continue;
            // Control codes such as a line feed (10) need no glyph.
            for (uint32_t cp : DecodeUtf8(text))
                if (cp >= 32) needed.insert(cp);
        }
    }
    for (uint32_t cp : DecodeUtf8("éèàùâêîôûçëïüöäßñáíóúìòÉÀÜÖÄÑ¿¡«»‘’“”„…Œœ€"))
        needed.insert(cp);
    // 32 to 126; 127 is the delete control code.
    for (uint32_t cp = 32; cp < 127; ++cp)
        needed.insert(cp);
    for (const char* name : kFonts) {
        // No page loader is needed, as only the glyph table is consulted.
        Font font(nullptr, "fonts\\%s", name);
        for (uint32_t cp : needed) {
            const Glyph* g = Font::FindGlyph(&font, cp);
            // Comparing the code point matters: a substitute glyph would be non-null as well and
            // would hide the gap.
            EXPECT_TRUE(g != nullptr && g->codePoint == cp)
                << name << " lacks U+" << std::hex << cp;
        }
    }
}

TEST_F(DemoData, MusicAndEffectsDecodeAsStereoAt48kHz) {
    struct List {
        const SoundDef* defs;
        size_t count;
        double minSeconds, maxSeconds;
    };
    for (const List& list : {List{kMusicList, 2, 2.0, 10.0}, List{kEffectList, 3, 0.1, 0.5}}) {
        for (size_t i = 0; i < list.count; ++i) {
            const DataFile file(list.defs[i].pathFormat, list.defs[i].name, 0);
            EXPECT_TRUE(file.data != nullptr && file.fromArchive) << list.defs[i].name;
        }
        // The mixer's own loader, which refuses anything but stereo at 48 kHz.
        std::vector<SoundEntry> sounds;
        EXPECT_EQ(0, AudioLoadSoundList(list.defs, list.count, sounds, true));
        ASSERT_EQ(list.count, sounds.size());
        for (const SoundEntry& sound : sounds) {
            SCOPED_TRACE(sound.name);
            EXPECT_GE(sound.length, uint32_t(list.minSeconds * 48000));
            EXPECT_LE(sound.length, uint32_t(list.maxSeconds * 48000) + 1);
            int peak = 0;
            for (int16_t s : sound.frames)
                peak = std::max(peak, std::abs(int(s)));
            EXPECT_GT(peak, 3000) << "audible";
        }
    }
}

// The pictures the screens load by name, with the sizes that their drawing relies on.
struct PictureCase {
    std::string name;
    uint32_t width, height; // exact, or 0 for any
    uint32_t columns, rows; // equal cells the picture is cut into
};

// Gathers the cases from fixed names, the hero and achievement lists, and the museum's own
// definitions, so a picture added to the museum is covered without an edit here, apart from the
// expected total in the test below.
std::vector<PictureCase> NamedPictures() {
    // Where a size is given it fixes the cells too: 1280 x 512 in 5 x 2 cells makes each icon cell
    // 256 pixels square.
    std::vector<PictureCase> cases = {
        {"images\\clouds.png", 0, 0, 1, 1},
        {"images\\arrows.png", 0, 0, 2, 2},
        {"images\\ombrel.png", 0, 0, 1, 1},
        {"images\\qelvra.png", 0, 0, 1, 1},
        {"images\\quovels_logo.png", 0, 0, 1, 1},
        {"images\\tovik_logo.png", 0, 0, 1, 1},
        {"images\\quovels_select.png", 0, 0, 1, 1},
        {"images\\tovik_select.png", 0, 0, 1, 1},
        {"images\\guns.png", 0, 0, 2, 2},
        {"images\\qelvra_logo.png", 0, 0, 1, 1},
        {"images\\windows.icons.png", 1280, 512, 5, 2},
        {"images\\windows.halos.png", 592, 256, 1, 1},
        {"images\\windows.joystick.png", 0, 0, 1, 1},
        {"splash\\windows.splash_background.png", 1920, 1080, 1, 1},
        {"splash\\splash_characters.png", 0, 0, 1, 1},
        {"splash\\splash_logos.png", 0, 0, 1, 1},
    };
    for (const char* hero :
         {"rulf", "mirra", "rulf_mirra", "mirra_rulf", "rulf_head", "mirra_head", "rulf_mirra_head",
          "rulf_mirra_head2", "rulf_options", "mirra_options", "rulf_full", "mirra_full"})
        cases.push_back({std::string("images\\") + hero + ".png", 0, 0, 1, 1});
    for (const char* id :
         {"01_friendly_township", "02_successful_password", "03_no_townsfolk_left",
          "04_pack_quovels", "05_pack_tovik", "06_one_bonus", "07_all_bonus", "08_eat_this",
          "09_patrolling_over", "10_boss_demon_lord", "11_boss_phantom_corsair", "12_boss_robot",
          "13_boss_royal_revenant", "14_boss_spectral_ronin", "15_scorin", "16_scorin_scorin",
          "17_scorin_scorin_scorin", "18_epic_fail", "19_quovels_starvation"})
        cases.push_back({std::string("achievements\\") + id + ".png", 0, 0, 1, 1});

    // The museum's pictures as the program lists them; a sheet cuts into its cells.
    for (const ImageDef& def : MuseumImageDefs()) {
        if (def.pathFormat == nullptr) continue; // the video texture
        char name[256];
        std::snprintf(name, sizeof name, def.pathFormat, def.id);
        // A picture that no museum item uses counts as a single cell.
        uint32_t cells = 1;
        // Both games' lists are searched for an item that uses this picture; its cell count says
        // how many columns lie side by side in one row.
        for (auto list : {MuseumPlayerItems, MuseumMonsterItems, MuseumTownsfolkItems}) {
            for (int game = 0; game < 2; ++game) {
                for (const MuseumItem& item : list(game))
                    if (item.textureId == def.id) cells = item.cells;
            }
        }
        cases.push_back({name, 0, 0, cells, 1});
    }
    return cases;
}

TEST_F(DemoData, EveryPictureTheScreensNameDecodesAndCutsIntoWholeCells) {
    const std::vector<PictureCase> cases = NamedPictures();
    // 16 fixed names, 12 heroes and 19 achievements make 47, which leaves 105 for the museum. A
    // change to any of these lists must change this total.
    EXPECT_EQ(152u, cases.size()); // 148 in the first blob, 4 in the second
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(Decode(c.name, image));
        // A width of 0 switches off the height check as well.
        if (c.width != 0) {
            EXPECT_EQ(c.width, image.width);
            EXPECT_EQ(c.height, image.height);
        }
        // A remainder would make a cell's edge fall inside a pixel column; 1280 % 5 and 512 % 2
        // are both 0.
        EXPECT_EQ(0u, image.width % c.columns);
        EXPECT_EQ(0u, image.height % c.rows);
        EXPECT_LE(image.width, 1920u);
        EXPECT_LE(image.height, 1080u);
    }
}

TEST_F(DemoData, ArrowsAndIconsSitInTheCellsTheProgramReads) {
    // Rows are stored bottom first: the first game's arrows are the top half of the file, and
    // the controller icons the bottom row of cells; column 0 holds only the keyboard's Backspace
    // cap (the password screen's Delete hint).
    auto alphaAt = [](const DecodedImage& im, uint32_t x, uint32_t y) {
        return im.pixels[(size_t(y) * im.width + x) * 4 + 3];
    };
    DecodedImage icons;
    ASSERT_TRUE(Decode("images\\windows.icons.png", icons));
    EXPECT_EQ(0, alphaAt(icons, 128, 128));
    EXPECT_GT(alphaAt(icons, 40, 256 + 128), 200);
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t col = 1; col < 5; ++col)
            EXPECT_GT(alphaAt(icons, col * 256 + 128, row * 256 + 128), 200) << col << "," << row;
    }
    DecodedImage arrows;
    ASSERT_TRUE(Decode("images\\arrows.png", arrows));
    auto greenOverRed = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &arrows.pixels[(size_t(y) * arrows.width + x) * 4];
        return int(p[1]) - int(p[0]);
    };
    const uint32_t cw = arrows.width / 2, ch = arrows.height / 2;
    // First game yellow-green (red high), second game cyan (red low), each arrow's centre.
    EXPECT_LT(greenOverRed(cw / 2 + cw / 4, ch + ch / 2), 60);
    EXPECT_GT(greenOverRed(cw / 2 + cw / 4, ch / 2), 60);
}

TEST_F(DemoData, LinkedArchiveHoldsEveryMadeFileByteForByte) {
    size_t count = 0;
    for (const char* blob : {"1024", "1025"}) {
        const fs::path root = fs::path(HD_DEMO_OUT) / blob;
        ASSERT_TRUE(fs::is_directory(root)) << root;
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(root)) {
            if (!f.is_regular_file()) continue;
            std::string name = fs::relative(f.path(), root).generic_string();
            // Index names use backslashes, while generic_string gives forward slashes.
            std::replace(name.begin(), name.end(), '/', '\\');
            // The search runs from disk to index, so an entry that has no file on disk would not
            // be noticed here.
            const ArchiveEntry* e = FindArchiveEntry(name);
            ASSERT_NE(nullptr, e) << name;
            std::vector<uint8_t> bytes = ReadBytes(f.path());
            // The sizes are compared first, so std::equal does not read beyond the entry's data.
            EXPECT_TRUE(bytes.size() == e->size && std::equal(bytes.begin(), bytes.end(), e->data))
                << name;
            ++count;
        }
    }
    // 8 font files, 5 sounds and 152 pictures.
    EXPECT_EQ(165u, count);
}

// One line of the picture list: the name, the hash of the file, then for 0, 1, 3 and 4 channels
// requested the size and channels decoded and the hash of the pixels ("-" when refused).
std::string PictureHashLine(const ArchiveEntry& entry) {
    char item[64];
    std::snprintf(item, sizeof item, " %08x", Fnv1a(entry.data, entry.size));
    std::string line = entry.name + item;
    for (uint32_t channels : {0u, 1u, 3u, 4u}) {
        DecodedImage image;
        if (!DecodeImage(entry.data, entry.size, channels, image)) {
            line += " -";
            continue;
        }
        std::snprintf(item, sizeof item, " %ux%ux%u:%08x", image.width, image.height,
                      image.channels, Fnv1a(image.pixels.data(), image.pixels.size()));
        line += item;
    }
    return line;
}

// Every PNG and JPEG file of the archive decodes to the pixels in picture_hashes.txt, with every
// channel count the loader asks for. HD_WRITE_PICTURE_HASHES=1 writes the list anew.
TEST_F(DemoData, PicturesDecodeToTheRecordedPixels) {
    std::vector<std::string> lines;
    for (const ArchiveEntry& e : g_archiveIndex) {
        const fs::path type = fs::path(e.name).extension();
        if (type == ".png" || type == ".jpg") lines.push_back(PictureHashLine(e));
    }
    ASSERT_EQ(156u, lines.size()); // 152 pictures and 4 font pages
    const char* const kHeader = "# name, file hash; for 0, 1, 3 and 4 channels requested: "
                                "width x height x channels : pixel hash";
    if (std::getenv("HD_WRITE_PICTURE_HASHES") != nullptr) {
        std::ofstream out(HD_PICTURE_HASHES);
        out << kHeader << "\n";
        for (const std::string& line : lines)
            out << line << "\n";
    }
    std::map<std::string, std::string> recorded;
    std::ifstream in(HD_PICTURE_HASHES);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') recorded[line.substr(0, line.find(' '))] = line;
    }
    EXPECT_EQ(lines.size(), recorded.size());
    for (const std::string& line : lines) {
        const std::string name = line.substr(0, line.find(' '));
        const std::string& want = recorded[name];
        // The file hash ends 9 characters after the name.
        const bool sameFile = want.compare(0, name.size() + 9, line, 0, name.size() + 9) == 0;
        EXPECT_EQ(want, line) << (sameFile ? "decoded differently"
                                           : "the file changed: record the list anew");
    }
}

TEST(DemoMakers, OutputIsTheSameOnEveryRun) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path out = fs::temp_directory_path() / ("demo_makers_" + std::to_string(getpid()));
    std::string error;
    const std::string source = HD_DEMO_SOURCE;
    ASSERT_TRUE(MakeDemoFonts(source + "/fonts.txt", HD_DEMO_FACES, out.string(), error)) << error;
    ASSERT_TRUE(MakeDemoSounds(source + "/sounds.txt", out.string(), error)) << error;
    // A sample of both makers' output: a font description, a font page, an effect and a piece of
    // music.
    for (const char* name : {"fonts/quovels.fnt", "fonts/arial_0.png", "audio/effects/shake.ogg",
                             "audio/tovik/theme.ogg"}) {
        std::vector<uint8_t> made = ReadBytes(out / name);
        // Two unreadable files would both come back empty and compare equal, so emptiness is ruled
        // out first.
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_EQ(ReadBytes(fs::path(HD_DEMO_OUT) / "1024" / name), made) << name;
    }
    fs::remove_all(out);
}

TEST(DemoMakers, RefuseMalformedPictureLines) {
    const fs::path dir = fs::temp_directory_path() / ("demo_lines_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Each line breaks one rule and is otherwise well formed, so a refusal can be traced to that
    // rule.
    const char* const bad[] = {
        "1024 a.png 8 8 | spiral 1 2 ffffff",     // unknown op
        "1024 a.png 8 8 | rect 0 0 4 4 fffff",    // five-digit colour
        "1024 a.png 8 8 | rect 0 0 4 ffffff",     // too few numbers
        "1024 a.png 8 8 | fill ffffff 3",         // extra argument
        "1024 a.png 0 8 | fill ffffff",           // empty picture
        "1026 a.png 8 8 | fill ffffff",           // no such blob
        "1024 a_{n}.png 8 8 n=1-3 | fill ffffff", // malformed range
        "1024 a.bmp 8 8 | fill ffffff",           // unknown picture type
        "1024 a.png 8 8 | cells 0 1 ffffff",      // no cells
        "1024 a.png 8 8 | text 4 4 8 ffffff",     // text without a string
    };
    for (const char* line : bad) {
        // The temporary stream truncates the previous case's file and closes at the end of the
        // statement, so the maker reads the whole text.
        std::ofstream(dir / "images.txt") << "# comment\n\n" << line << "\n";
        std::string error;
        EXPECT_FALSE(MakeDemoImages((dir / "images.txt").string(), HD_DEMO_FACES,
                                    (dir / "1024").string(), (dir / "1025").string(), error))
            << line;
        EXPECT_NE(std::string::npos, error.find(":3:")) << line << " -> " << error;
    }
    // A valid line for contrast: the range 2..3 expands {n} into two pictures, and the x/ in the
    // name needs a subfolder.
    std::ofstream(dir / "images.txt") << "1025 x/b_{n}.png 6 4 n=2..3 | fill 102030 | text cx cy 4 "
                                         "ffffff \"7\"\n";
    std::string error;
    ASSERT_TRUE(MakeDemoImages((dir / "images.txt").string(), HD_DEMO_FACES,
                               (dir / "1024").string(), (dir / "1025").string(), error))
        << error;
    EXPECT_TRUE(fs::exists(dir / "1025/x/b_2.png"));
    EXPECT_TRUE(fs::exists(dir / "1025/x/b_3.png"));
    // The good line names blob 1025 only. As the refused lines used the same output folders, this
    // also shows that none of them left a 1024 folder behind.
    EXPECT_FALSE(fs::exists(dir / "1024"));
    fs::remove_all(dir);
}

} // namespace
