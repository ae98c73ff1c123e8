#pragma once

// Test support of graphics: files from somewhere other than the data archive, and textures and
// fonts put into or taken out of their registries by hand. Included only by tests.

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

// Takes ownership; keeps the registry sorted by name.
void RegisterFont(std::unique_ptr<Font> font);
void ClearFontRegistry();
