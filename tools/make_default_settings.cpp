// make_default_settings OUTPUT: writes the default settings file through the save routine's
// file builder (stamp 0, no resume states).

#include <cstdio>

#include "store/store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> file =
        BuildSettingsFile(DefaultSettings(), 0, nullptr, 0, nullptr, 0);
    FILE* out = fopen(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "make_default_settings: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool ok = fwrite(file.data(), 1, file.size(), out) == file.size();
    if (fclose(out) != 0 || !ok) {
        fprintf(stderr, "make_default_settings: cannot write %s\n", argv[1]);
        remove(argv[1]);
        return 1;
    }
    return 0;
}
