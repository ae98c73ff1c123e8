#pragma once

// Shared by the fuzz targets: the start inputs a target writes into its corpus folder when that
// folder is empty.

#include <cstdint>
#include <string>
#include <vector>

struct StartInput {
    std::string name;
    std::vector<uint8_t> bytes;
};

// For LLVMFuzzerInitialize: when the first folder argument (libFuzzer's corpus, where new inputs
// go) is an empty folder, writes the inputs that `make` returns into it. Empty inputs are skipped.
void WriteStartInputsIfEmpty(int argc, char** argv, std::vector<StartInput> (*make)());
