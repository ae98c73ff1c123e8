#pragma once

// The rows of the credits of both games and the copy the credits screen scrolls.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One row of the credits: its height in the scroll (for a text row also its font size), its
// style (the tint; kCreditsBlankStyle draws nothing) and its text: "#name" a logo texture, "$..."
// a 2 s stop of the scroll, anything else a line of text.
struct CreditsEntry {
    uint16_t height = 0;
    uint16_t style = 0;
    std::string text;
};

constexpr uint16_t kCreditsBlankStyle = 4;

// Both games' rows, index = game; built once.
const std::array<std::vector<CreditsEntry>, 2>& CreditsLists();

// The current game's rows, copied from CreditsLists at every entry to the credits screen.
extern std::vector<CreditsEntry> g_creditsCache;
