// Makes the demo data set: make_demo_data <description folder> <face folder> <out 1024>
// <out 1025> [stamp file].

#include <cstdio>

#include "tools/demo/demo.h"

// Exit status 2 means a wrong argument count, 1 a failed step and 0 success.
int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s descriptions faces out1024 out1025 [stamp]\n", argv[0]);
        return 2;
    }
    std::string descriptions = argv[1], faces = argv[2], out1024 = argv[3], out1025 = argv[4];
    std::string error;
    // The || chain stops at the first maker that returns false, so error still holds that maker's
    // message when it is printed.
    if (!MakeDemoFonts(descriptions + "/fonts.txt", faces, out1024, error) ||
        !MakeDemoSounds(descriptions + "/sounds.txt", out1024, error) ||
        !MakeDemoImages(descriptions + "/images.txt", faces, out1024, out1025, error) ||
        !MakeDemoSheets(faces, out1024, error)) {
        std::fprintf(stderr, "make_demo_data: %s\n", error.c_str());
        return 1;
    }
    // The empty stamp file comes last, so a run that fails earlier does not write it.
    if (argc == 6 && !WriteFile(argv[5], {}, error)) {
        std::fprintf(stderr, "make_demo_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
