#include <cstdio>

#include "app/app.h"

int main(int argc, char** argv) {
    // --help and --version are answered without starting.
    const std::string answer = argc > 1 ? CommandLineAnswer(argc - 1, argv + 1) : std::string();
    if (!answer.empty()) {
        fputs(answer.c_str(), stdout);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    const int result = StartProgram(argc, argv);
    if (result != 0) return result;
    RunMainLoop();
    return AppShutdown();
}
