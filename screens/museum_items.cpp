#include <array>

#include "screens/screens.h"

namespace {

const char* const kGameIds[2] = {"quovels", "tovik"};

// The lists of a game in the order of its sections.
enum List {
    kGallery,
    kManual,
    kManualUs,
    kPlayers,
    kMonsters,
    kTownsfolk,
    kListCount
};

// A sheet whose frames run through its cells in order: frame k shows cell k % cells.
struct Sheet {
    uint32_t cells;
    uint32_t frames;
    uint8_t ticks; // 1/60 s per frame
    std::vector<ImageFrame> explicitFrames = {};
};

constexpr ImageFrame Frame(uint8_t cell, uint8_t ticks, int8_t dx, int8_t dy) {
    return MakeImageFrame(cell, ticks, dx, dy);
}

// The sheets of each game by list (players, monsters, townsfolk). A sheet with frames of its
// own takes those; the others run through their cells.
const std::array<std::array<std::vector<Sheet>, 3>, 2>& Sheets() {
    static const std::array<std::array<std::vector<Sheet>, 3>, 2> s_sheets = {{
        {{
            {{4, 4, 4}, {4, 4, 6}, {4, 4, 4}, {4, 4, 8}, {15, 51, 3}},
            {{4, 4, 8},
             {4, 4, 6},
             {4, 4, 10},
             {4, 4, 8},
             {4, 4, 6},
             {10, 10, 5},
             {4, 4, 8},
             {4, 4, 12},
             {4, 4, 6},
             {4, 4, 8},
             {3, 4, 10},
             {11, 16, 4}},
            {{2, 2, 20},
             {2, 2, 15},
             {22, 41, 3},
             {2,
              9,
              0,
              {Frame(0, 20, 0, 0), Frame(0, 20, 1, 1), Frame(0, 20, 2, 0), Frame(0, 20, 1, -1),
               Frame(0, 20, 0, 0), Frame(0, 20, 1, 1), Frame(1, 16, 2, 0), Frame(0, 4, 2, 0),
               Frame(0, 20, 1, -1)}},
             {13, 13, 5},
             {3, 4, 10},
             {3, 4, 12},
             {8, 18, 6},
             {4, 37, 4},
             {17, 17, 4}},
        }},
        {{
            {{4, 4, 8},
             {9,
              41,
              3,
              {Frame(0, 45, 0, 0), Frame(1, 1, 0, 0), Frame(1, 1, 0, 4), Frame(1, 1, 0, 7),
               Frame(1, 1, 0, 11), Frame(1, 1, 0, 13), Frame(1, 1, 0, 18), Frame(2, 1, 0, 0)}},
             {4, 4, 6},
             {9, 41, 4},
             {14, 31, 4}},
            {{3, 4, 10},
             {4,
              4,
              15,
              {Frame(0, 15, 0, 0), Frame(1, 15, -1, 0), Frame(2, 15, -2, 0), Frame(3, 15, -3, 0)}},
             {4, 4, 8},
             {3, 4, 10},
             {4, 6, 6},
             {2, 2, 20},
             {5, 12, 5},
             {9, 13, 5},
             {4, 6, 8},
             {4, 4, 6}},
            {{3, 4, 12},
             {2, 2, 18},
             {9, 13, 5},
             {7, 28, 4},
             {3, 8, 8},
             {2, 2, 24},
             {6, 10, 6},
             {3, 9, 7},
             {5, 8, 6},
             {3, 4, 10},
             {1, 1, 60},
             {5, 12, 5},
             {3, 4, 9},
             {6, 15, 5}},
        }},
    }};
    return s_sheets;
}

std::vector<ImageFrame> FramesOf(const Sheet& sheet) {
    std::vector<ImageFrame> frames(sheet.explicitFrames);
    // A sheet that gives only its first frames runs on through the cells after the last one
    // given.
    const uint32_t given = uint32_t(frames.size());
    const uint32_t from = given == 0 ? 0 : FrameCell(frames.back()) + 1;
    for (uint32_t k = given; k < sheet.frames; ++k) {
        const uint32_t span = sheet.cells > from ? sheet.cells - from : sheet.cells;
        const uint32_t cell = sheet.cells > from ? from + (k - given) % span : k % sheet.cells;
        frames.push_back(Frame(uint8_t(cell), sheet.ticks, 0, 0));
    }
    return frames;
}

using GameLists = std::array<std::vector<MuseumItem>, kListCount>;

std::vector<MuseumItem> Stills(int game, const char* stem, const char* suffix, uint32_t count) {
    std::vector<MuseumItem> items;
    for (uint32_t i = 1; i <= count; ++i) {
        items.push_back(
            {std::string(kGameIds[game]) + "\\" + stem + std::to_string(i) + suffix, 1, {}});
    }
    return items;
}

std::vector<MuseumItem> Animations(int game, const char* stem, const std::vector<Sheet>& sheets) {
    std::vector<MuseumItem> items;
    for (size_t i = 0; i < sheets.size(); ++i) {
        items.push_back({std::string(kGameIds[game]) + "\\" + stem + std::to_string(i + 1),
                         sheets[i].cells, FramesOf(sheets[i])});
    }
    return items;
}

const std::array<GameLists, 2>& Lists() {
    static const std::array<GameLists, 2> s_lists = [] {
        std::array<GameLists, 2> lists;
        const uint32_t galleries[2] = {6, 2}, manuals[2] = {11, 11}, usManuals[2] = {10, 9};
        for (int g = 0; g < 2; ++g) {
            lists[g][kGallery] = Stills(g, "gallery_", "", galleries[g]);
            lists[g][kManual] = Stills(g, "manual_", "", manuals[g]);
            lists[g][kManualUs] = Stills(g, "manual_", "_US", usManuals[g]);
            lists[g][kPlayers] = Animations(g, "player_", Sheets()[g][0]);
            lists[g][kMonsters] = Animations(g, "monster_", Sheets()[g][1]);
            lists[g][kTownsfolk] = Animations(g, "townsfolk_", Sheets()[g][2]);
        }
        return lists;
    }();
    return s_lists;
}

// The first game's first four gallery pictures are PNG files, every other one JPEG.
const char* GalleryFormat(int game, size_t index) {
    return game == 0 && index < 4 ? "galleries\\%s.png" : "galleries\\%s.jpg";
}

} // namespace

const std::vector<MuseumItem>& MuseumGalleryItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kGallery];
}
const std::vector<MuseumItem>& MuseumManualItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kManual];
}
const std::vector<MuseumItem>& MuseumManualUsItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kManualUs];
}
const std::vector<MuseumItem>& MuseumPlayerItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kPlayers];
}
const std::vector<MuseumItem>& MuseumMonsterItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kMonsters];
}
const std::vector<MuseumItem>& MuseumTownsfolkItems(int game) {
    return Lists()[game == 1 ? 1 : 0][kTownsfolk];
}

std::span<const ImageDef> MuseumImageDefs() {
    static const std::vector<ImageDef> s_defs = [] {
        std::vector<ImageDef> defs = {{68, nullptr, "avplayer"}};
        for (int g = 0; g < 2; ++g) {
            const GameLists& lists = Lists()[g];
            for (size_t i = 0; i < lists[kGallery].size(); ++i)
                defs.push_back({225, GalleryFormat(g, i), lists[kGallery][i].textureId.c_str()});
            for (List list : {kManual, kManualUs}) {
                for (const MuseumItem& item : lists[list])
                    defs.push_back({225, "manuals\\%s.jpg", item.textureId.c_str()});
            }
            for (List list : {kPlayers, kMonsters, kTownsfolk}) {
                for (const MuseumItem& item : lists[list])
                    defs.push_back({96, "animations\\%s.png", item.textureId.c_str()});
            }
        }
        return defs;
    }();
    return s_defs;
}
