#pragma once

// The command line's usage text, which only the store's command line reads.

#include <cstdint>
#include <string>

#include "store/store.h"

// The usage, with one "%s" for the settings file's path, by language.
extern const char* const UsageStrings[kLanguageCount];
std::string GetUsageString(uint32_t language = kCurrentLanguage);
