// Makes the interview video and its subtitles, and the player's test videos:
// make_demo_video <subtitle description> <face folder> <extra folder> <fixture folder> [stamp]

#include <cstdio>

#include "tools/demo/demo.h"
#include "tools/demo_video/demo_video.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s subtitles faces extra fixtures [stamp]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!MakeInterview(argv[1], argv[2], argv[3], error) || !MakeVideoFixtures(argv[4], error) ||
        !MakeDamagedInterview(std::string(argv[3]) + "/interview.ogv", argv[4], error) ||
        (argc == 6 && !WriteFile(argv[5], {}, error))) {
        std::fprintf(stderr, "make_demo_video: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
