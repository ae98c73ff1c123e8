// hd_check_blob ID FILE: fails the build when a supplied blob is not an archive the program can
// read.

#include <cstdio>
#include <string>
#include <vector>

#include "store/store.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ID FILE\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (FILE* in = fopen(argv[2], "rb")) {
        uint8_t chunk[65536];
        size_t n = 0;
        while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        if (ferror(in)) reason = "it cannot be read";
        fclose(in);
    } else {
        reason = "it cannot be opened";
    }
    std::vector<ArchiveEntry> entries;
    if (reason.empty() && ParseArchive(bytes.data(), bytes.size(), entries, &reason) == 0) return 0;
    fprintf(stderr, "blob %s (%s) is not a valid archive: %s\n", argv[1], argv[2], reason.c_str());
    return 1;
}
