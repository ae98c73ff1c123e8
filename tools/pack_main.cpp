// hd_pack OUTPUT FOLDER...: packs the files of the folders into one archive blob.

#include <cstdio>

#include "tools/tools.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT [FOLDER...]\n", argv[0]);
        return 2;
    }
    std::vector<PackEntry> entries;
    std::string error;
    // All folders feed one list. With no folder given, the result is an archive with zero entries.
    for (int i = 2; i < argc; ++i) {
        if (!CollectFolder(argv[i], entries, error)) {
            fprintf(stderr, "hd_pack: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> blob;
    if (!PackArchive(std::move(entries), blob, error)) {
        fprintf(stderr, "hd_pack: %s\n", error.c_str());
        return 1;
    }
    // Opened only after packing succeeded, so a failure up to here leaves an existing output file
    // as it was.
    FILE* out = fopen(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "hd_pack: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool ok = fwrite(blob.data(), 1, blob.size(), out) == blob.size();
    // fclose comes first in the condition so that it runs even after a short write; it can also
    // report errors from buffered data.
    if (fclose(out) != 0 || !ok) {
        fprintf(stderr, "hd_pack: cannot write %s\n", argv[1]);
        remove(argv[1]);
        return 1;
    }
    return 0;
}
