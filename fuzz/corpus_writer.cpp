/*
 * Writes start inputs to disk, calling make only once the target folder has proved empty.
 */
#include "fuzz/fuzz.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

void WriteStartInputsIfEmpty(int argc, char** argv, std::vector<StartInput> (*make)()) {
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        std::error_code error;
        const fs::path folder = argv[i];
        // A failed query yields false and so returns too; later folder arguments are never tried.
        if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)) return;
        for (const StartInput& input : make()) {
            if (input.bytes.empty()) continue;
            const fs::path path = folder / input.name;
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                const bool ok =
                    std::fwrite(input.bytes.data(), 1, input.bytes.size(), f) == input.bytes.size();
                // fclose is tested first so the file is closed even after a short write; its final
                // flush can fail too.
                if (std::fclose(f) != 0 || !ok) DebugLog("cannot write %s", path.c_str());
            }
        }
        return;
    }
}
