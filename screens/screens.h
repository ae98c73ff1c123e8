#pragma once

// The front-end screens: each is built once at start-up into its slot of the menu table. The
// museum's item lists are the ones its demo pictures are made from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/ui.h"

// Builds every screen in order, installs the handler of the game's screen requests and shows the
// splash screen; 0.
int CreateMenus();

// One page of a museum section: a picture, or a sheet of equal cells side by side with the
// frames that animate it.
struct MuseumItem {
    std::string textureId; // "<game>\<name>": the picture's name in the texture registry
    uint32_t cells = 1;
    std::vector<ImageFrame> frames; // empty for a still picture
};

// The pages of each kind of section of a game (0 the first, 1 the second), in page order.
const std::vector<MuseumItem>& MuseumGalleryItems(int game);
const std::vector<MuseumItem>& MuseumManualItems(int game);
const std::vector<MuseumItem>& MuseumManualUsItems(int game);
const std::vector<MuseumItem>& MuseumPlayerItems(int game);
const std::vector<MuseumItem>& MuseumMonsterItems(int game);
const std::vector<MuseumItem>& MuseumTownsfolkItems(int game);

// The video texture "avplayer" (no file), then every museum picture with its file.
std::span<const ImageDef> MuseumImageDefs();
