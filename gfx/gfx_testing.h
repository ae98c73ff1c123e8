#pragma once

// Test support of graphics: files from somewhere other than the data archive, textures put
// into or taken out of their registry by hand, and the font registry emptied. Included only by
// tests (and by the files that implement it).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/texture.h"

// Reads a whole data file by its archive name (backslash separators); false when missing.
using DataReader = bool (*)(const std::string& name, std::vector<uint8_t>& bytes);
// Where ReadDataFile reads from; null restores the default (the data archive).
void SetDataReader(DataReader reader);

// Adds an existing texture (owned by the registry from then on) and sorts.
Texture* RegisterTexture(const char* name, std::unique_ptr<Texture> texture);
void ClearTextureRegistry();

void ClearFontRegistry();
