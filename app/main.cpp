#include <string>
#include <vector>

#include "app/app.h"

int main(int argc, char** argv) {
    // Arguments arrive as UTF-8 bytes; empty ones are dropped.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && argv[i][0] != '\0') arguments.emplace_back(argv[i]);
    }
    if (arguments.size() >= 2) {
        std::vector<const char*> options;
        for (size_t i = 1; i < arguments.size(); ++i)
            options.push_back(arguments[i].c_str());
        const int result = ParseCommandLine(static_cast<int>(options.size()), options.data());
        if (result != 0) return result;
    }
    const int result = AppInit(arguments);
    if (result == 0) {
        RunMainLoop();
        AppShutdown();
    }
    return result;
}
