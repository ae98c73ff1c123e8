#pragma once

// Graphics and text, the one header other folders include:
//  - geometry.h  canvas rectangles and points, their blend and inset;
//  - texture.h   textures, their creation from image files and the registry of named textures;
//  - image.h     decoding PNG and JPEG files;
//  - data.h      reading graphics data files, file names from patterns;
//  - shader.h    shader programs with named constants;
//  - renderer.h  the abstract renderer with the canvas geometry, the null renderer, g_renderer;
//  - font.h      bitmap fonts and their registry;
//  - text.h      laid-out text drawn with a font.

#include "gfx/data.h"
#include "gfx/font.h"
#include "gfx/geometry.h"
#include "gfx/image.h"
#include "gfx/renderer.h"
#include "gfx/shader.h"
#include "gfx/text.h"
#include "gfx/texture.h"
