// Binary BMFont files: parsing, then laying out and drawing text with the parsed font, must stay
// inside the file and the font's own tables whatever the glyph, page and kerning records say.

#include <cstdint>
#include <memory>

#include "gfx/gfx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullRenderer renderer;
    static bool ready = false;
    if (!ready) {
        g_renderer = &renderer;
        renderer.Resize(1280, 720);
        CreateShaderPrograms(renderer);
        ready = true;
    }
    Font font;
    if (!font.Parse(data, size)) return 0;
    for (size_t i = 0; i < font.pageNames.size() && i < 4; ++i) {
        auto page = std::make_unique<NullTexture>(225);
        page->Update(64, 32, nullptr);
        font.pages.push_back(std::move(page));
    }
    TextObject text(nullptr, 0.0f, 1, 1);
    text.font = &font;
    text.SetText("Ab V\xC3\xA9 \xE2\x82\xAC\x80?\n  wrap these words \xF0\x9F\x98\x80");
    for (uint32_t maxWidth : {0xFFFFFFFFu, 200u, 1u, 0u}) {
        text.maxWidth = maxWidth;
        text.dirty = 1;
        text.Measure(32.0f);
        text.Draw(renderer.UseShader("glyph"), {0, 0, 400, 100});
        renderer.ResetShader();
    }
    return 0;
}
