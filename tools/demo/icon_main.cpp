// Makes the program's icon from its description in the pictures' format:
// make_demo_icon <description> <face folder> <out folder>.

#include <cstdio>

#include "tools/demo/demo.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s description faces out\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!MakeDemoImages(argv[1], argv[2], argv[3], argv[3], error)) {
        std::fprintf(stderr, "make_demo_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
