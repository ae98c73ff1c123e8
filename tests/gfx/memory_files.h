#pragma once

// Data files served from memory to the graphics loaders, and images encoded in memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/gfx_testing.h"

// The files ReadMemoryFile serves, by archive name.
std::map<std::string, std::vector<uint8_t>>& MemoryFiles();
// A DataReader over MemoryFiles.
bool ReadMemoryFile(const std::string& name, std::vector<uint8_t>& bytes);

// A PNG (or a JPEG of the best quality) of width x height pixels of `channels` bytes, top row
// first.
std::vector<uint8_t> EncodePng(int width, int height, int channels, const void* pixels);
std::vector<uint8_t> EncodeJpeg(int width, int height, int channels, const void* pixels);
// Writes a PNG file; false when it cannot be written.
bool WritePngFile(const std::string& path, int width, int height, int channels, const void* pixels);
