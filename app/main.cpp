#include "app/app.h"

int main(int argc, char** argv) {
    const int result = StartProgram(argc, argv);
    if (result != 0) return result;
    RunMainLoop();
    return AppShutdown();
}
