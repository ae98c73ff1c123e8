// Runs the program under a script of desktop input and writes screenshots, for looking at the
// screens by hand:  harrowmoor-script SCRIPT [program options...]
// Script lines: "frames N", "tap KEY", "down KEY", "up KEY", "click X Y" (design canvas),
// "shot FILE.png", "#" comments. KEY: enter, escape, backspace, space, left, right, up, down,
// a letter or a digit.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/driver/driver.h"

namespace {

bool KeyUsage(const std::string& name, uint32_t& usage) {
    static const struct {
        const char* name;
        uint32_t usage;
    } kNames[] = {{"enter", kKeyEnter}, {"escape", kKeyEscape}, {"backspace", kKeyBackspace},
                  {"space", kKeySpace}, {"left", kKeyLeft},     {"right", kKeyRight},
                  {"up", kKeyUp},       {"down", kKeyDown}};
    for (const auto& k : kNames) {
        if (name == k.name) {
            usage = k.usage;
            return true;
        }
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        usage = kKeyA + uint32_t(name[0] - 'a');
        return true;
    }
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
        usage = kKey1 + uint32_t(name[0] - '1');
        return true;
    }
    if (name == "0") {
        usage = kKey1 + 9;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: harrowmoor-script SCRIPT [program options...]\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> arguments = {"harrowmoor"};
    for (int i = 2; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    ProgramDriver driver;
    if (!driver.Start(arguments)) return 1;
    std::string line;
    int number = 0;
    while (std::getline(script, line) && !driver.Ended()) {
        ++number;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        std::string argument;
        uint32_t usage = 0;
        if (word == "frames") {
            int n = 0;
            in >> n;
            driver.Frames(n);
        } else if ((word == "tap" || word == "down" || word == "up") && (in >> argument) &&
                   KeyUsage(argument, usage)) {
            if (word == "tap")
                driver.Tap(usage);
            else
                driver.Key(usage, word == "down");
        } else if (word == "click") {
            float x = 0, y = 0;
            in >> x >> y;
            driver.Click(Vec2{x, y});
        } else if (word == "shot" && (in >> argument)) {
            if (!driver.Shot().Save(argument))
                std::fprintf(stderr, "no picture for %s\n", argument.c_str());
        } else {
            std::fprintf(stderr, "line %d not understood: %s\n", number, line.c_str());
        }
    }
    const bool ended = driver.Ended();
    driver.Stop();
    std::printf("%s\n", ended ? "ended" : "running");
    return 0;
}
