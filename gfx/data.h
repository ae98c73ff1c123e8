#pragma once

// Data files: reading graphics files by their archive name, and file names from patterns.

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole data file by its archive name (backslash separators). Returns false when missing.
bool ReadDataFile(const std::string& name, std::vector<uint8_t>& bytes);
// A file name from a pattern with one %s (null counts as ""); %% is a percent sign and any
// other conversion stays as it is written.
std::string FormatPath(const char* pattern, const char* argument);
