#include <cstdarg>
#include <cstdio>
#include <vector>

#include "store/store.h"
#include "store/usage.h"

namespace {

uint32_t ResolveLanguage(uint32_t language) {
    if (language < kLanguageCount) return language;
    // Anything else means the language in effect.
    const int current = GetLanguage();
    // Falling back to 0 keeps the column index inside the table.
    return current >= 0 && current < static_cast<int>(kLanguageCount)
               ? static_cast<uint32_t>(current)
               : 0;
}

} // namespace

std::string GetString(uint32_t key, uint32_t language) {
    if (key >= kStringCount) return std::string();
    const char* text = LocalizedStrings[key][ResolveLanguage(language)];
    return text ? std::string(text) : std::string();
}

std::string GetUsageString(uint32_t language) {
    return UsageStrings[ResolveLanguage(language)];
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up its argument list, so the second pass needs a copy made before the first,
    // which only measures.
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string result;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, again);
        result.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return result;
}
