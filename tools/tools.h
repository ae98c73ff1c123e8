#pragma once

// Build tools: the archive packer.

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    std::string name; // folders separated by '/'
    std::vector<uint8_t> bytes;
};

// Appends every regular file under `root` (hidden files and folders skipped), named by its path
// relative to `root`. False with a message in `error` when the folder cannot be read.
bool CollectFolder(const std::string& root, std::vector<PackEntry>& entries, std::string& error);

// Builds one archive blob from the entries, sorted by name byte-wise. False with a message in
// `error` for an empty, duplicate or unsuitable name or when the blob would exceed 4 GiB.
bool PackArchive(std::vector<PackEntry> entries, std::vector<uint8_t>& blob, std::string& error);
