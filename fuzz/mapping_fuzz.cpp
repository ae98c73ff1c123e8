// Controller-mapping rows: any text parses without reading out of bounds, and every binding
// kept stays inside the pad's axes and buttons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view row(reinterpret_cast<const char*>(data), size);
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
    return 0;
}
