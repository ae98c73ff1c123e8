#pragma once

// Makers of the demo data set: bitmap fonts, Ogg Vorbis music and effects, pictures. Each reads
// a small text description and writes its files under an output folder, deterministically.

#include <cstdint>
#include <string>
#include <vector>

// Drawing into RGBA pictures with text, shared with the video maker.
#include "tools/demo/raster.h"

// The code points every demo font holds: printable ASCII, Latin-1 and the typographic marks the
// translated texts use. Ascending.
const std::vector<uint32_t>& DemoFontCodePoints();

// fonts.txt: one font a line, `name face-file pixel-size RRGGBB`. Writes fonts/<name>.fnt and
// fonts/<name>_0.png under `outRoot`, the faces read from `faceFolder`.
bool MakeDemoFonts(const std::string& description, const std::string& faceFolder,
                   const std::string& outRoot, std::string& error);

// sounds.txt: one sound a line, `path seconds kind args...` (see sounds.cpp). Writes Ogg Vorbis,
// stereo, 48 kHz.
bool MakeDemoSounds(const std::string& description, const std::string& outRoot, std::string& error);

// images.txt: one picture a line, `blob path width height [n=a..b] | op | op ...` (see
// images.cpp). Pictures of blob 1024 go under `outRoot1024`, those of 1025 under `outRoot1025`.
bool MakeDemoImages(const std::string& description, const std::string& faceFolder,
                    const std::string& outRoot1024, const std::string& outRoot1025,
                    std::string& error);

// The museum's animation sheets from the program's own item lists (museum/museum.h), so that
// sheets and frames cannot drift apart: each has the item's cells, numbered, 64 x 64 pixels.
bool MakeDemoSheets(const std::string& faceFolder, const std::string& outRoot1024,
                    std::string& error);

// Shared helpers.
bool ReadTextFile(const std::string& path, std::vector<std::string>& lines, std::string& error);
// Splits at blanks; a token in double quotes may hold blanks.
std::vector<std::string> SplitWords(const std::string& line);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);
bool WriteJpg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);
// Decodes UTF-8 without checks beyond bounds; for the makers' own texts.
std::vector<uint32_t> DecodeUtf8(const std::string& text);
