// Controller-mapping rows, as the table holds them and as SDL's database gives them: any text
// parses without reading out of bounds, and every binding kept stays inside the pad's axes and
// buttons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input/input.h"

namespace {

void CheckRow(std::string_view row) {
    for (std::string_view platform : {"Linux", "Windows"}) {
        ControllerMapping m;
        if (!ParseMappingRow(row, platform, m)) continue;
        for (const MappingBinding& b : m.bindings) {
            if (b.kind < kBindAxis || b.kind > kBindHat) std::abort();
            if (b.stick ? b.element > RightY : b.element >= kPadButtons) std::abort();
            if (b.stick && b.kind != kBindAxis) std::abort();
        }
        std::vector<ControllerMapping> table{m};
        uint8_t guid[16];
        ParseGuidText(row, guid);
        (void)FindControllerMapping(table, guid);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view row(reinterpret_cast<const char*>(data), size);
    CheckRow(row);
    const std::string translated = MappingRowFromDatabase(row);
    if (!translated.empty()) {
        uint8_t guid[16];
        if (ParseGuidText(translated, guid) != 32 || translated[32] != ',') std::abort();
        CheckRow(translated);
    }
    return 0;
}
