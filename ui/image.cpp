/*
 * Animates and draws sprite strips. Update counts down the timer of each page's frame, SourceRect
 * turns the frame into a cell of the texture, and DrawPage hands that cell to DrawImage. Image
 * shows its first page over the whole layout rectangle, while Images places its pages by the slide
 * through PageRect and rewinds those it rejects, so drawing changes the animation state too.
 */
#include <cmath>

#include "ui/draw.h"
#include "ui/image.h"

Image::Image(uint32_t id, const char* textureName) : Image(id, FindTexture(textureName)) {}

Image::Image(uint32_t id, Texture* texture) : Widget(id, kWidgetImage) {
    pages.emplace_back();
    pages[0].texture = texture;
}

Texture* Image::GetTexture() {
    return pages.empty() ? nullptr : pages[0].texture;
}

void Image::SetTexture(Texture* texture) {
    if (pages.empty()) pages.emplace_back();
    pages[0].texture = texture;
    // The cell count is kept: without frames, a strip's new texture shows its cell 0.
    pages[0].frames.clear();
    pages[0].current = 0;
    pages[0].timer = 0.0f;
}

void Image::Update(float dt) {
    slide.Update(dt);
    for (ImageDesc& page : pages) {
        // A page that cannot be drawn keeps its animation parked.
        if (page.frames.size() < 2 || !Drawable(page.texture)) continue;
        const uint32_t count = uint32_t(page.frames.size());
        page.timer -= dt;
        if (page.timer < 0.0f) {
            // Whole cycles come back to the same frame: skip them without stepping.
            float cycle = 0.0f;
            for (ImageFrame f : page.frames)
                cycle += float(FrameTicks(f)) / 60.0f;
            // fmod keeps the sign, so the remainder stays negative and the loop below still steps:
            // with a cycle of 0.5 s, -1.2 becomes -0.2.
            if (-page.timer > cycle) page.timer = std::fmod(page.timer, cycle);
        }
        // Adding each new frame's duration to the negative timer carries the overshoot on, so the
        // animation keeps its pace at uneven frame times.
        while (page.timer < kEpsilon) {
            page.current = (page.current + 1) % count;
            page.timer += float(FrameTicks(page.frames[page.current])) / 60.0f;
        }
    }
}

void Image::JumpToLastFrame(uint32_t page) {
    if (page >= pages.size() || pages[page].frames.empty()) return;
    pages[page].current = uint32_t(pages[page].frames.size() - 1);
    // With no time left, the next Update steps on at once and wraps to frame 0.
    pages[page].timer = 0.0f;
}

Rect Image::SourceRect(const ImageDesc& page) {
    const Texture* t = page.texture;
    const float th = t != nullptr ? float(t->Height()) : 0.0f;
    if (page.cells < 2 || t == nullptr) return Rect{0.0f, 0.0f, t ? float(t->Width()) : 0.0f, th};
    // Whole texels only: 100 columns in 3 cells give 33 each and leave one unused.
    const uint32_t cw = t->Width() / page.cells;
    const uint32_t cell =
        page.frames.empty() ? 0 : FrameCell(page.frames[page.current % page.frames.size()]);
    return Rect{float(cell * cw), 0.0f, float(cw), th};
}

void Image::DrawPage(const ImageDesc& page, const Rect& quad, const WidgetLayout& layout) {
    const Rect source = SourceRect(page);
    if (!(source.width > 0.0f)) return; // more cells than texel columns
    ImageLook look;
    look.opacity = layout.opacity;
    look.saturation = layout.saturation;
    look.lightness = layout.lightness;
    look.color = layout.color;
    look.clips = &layout;
    DrawImage(page.texture, source, quad, look);
}

void Image::Draw(const WidgetLayout& layout, bool) {
    if (pages.empty()) return;
    DrawPage(pages[0], layout.rect, layout);
}

void Images::SetImages(const std::vector<ImageDesc>& list) {
    pages = list;
    pageCount = uint32_t(pages.size());
    visibleCount = pages.empty() ? 0 : 1;
}

bool Images::PageRect(uint32_t i, const Rect& rect, Rect& out) {
    if (i >= pages.size()) return false;
    const ImageDesc& page = pages[i];
    const float o = slide.Offset(i);
    // At an offset of exactly 1 or -1 the page lies wholly outside the box. The negated test also
    // rejects NaN.
    if (!Drawable(page.texture) || !(o > -1.0f && o < 1.0f)) return false;
    const float m = margin;
    // Each side is inset by a quarter of the margin, so 40 leaves 10 units all round.
    Rect b{rect.x + m / 4.0f, rect.y - o * rect.height + m / 4.0f, rect.width - m / 2.0f,
           rect.height - m / 2.0f};
    const float tw = float(page.texture->Width());
    const float th = float(page.texture->Height());
    const float cells = float(page.cells < 2 ? 1 : page.cells);
    const float a = (tw / th) / cells; // the aspect of one cell
    // A 1024 by 256 strip of 4 cells has an aspect of 1: in a 300 by 200 box it is drawn 200 wide,
    // moved 50 to the right.
    if (b.width > b.height * a) {
        const float w = b.height * a;
        b.x += (b.width - w) / 2.0f;
        b.width = w;
    } else {
        const float h = b.width / a;
        b.y += (b.height - h) / 2.0f;
        b.height = h;
    }
    if (!page.frames.empty()) {
        const ImageFrame f = page.frames[page.current % page.frames.size()];
        // Canvas units per texel: 256 rows drawn 128 high turn an offset of 10 texels into 5
        // units.
        const float k = b.height / th;
        b.x += float(FrameDx(f)) * k;
        b.y += float(FrameDy(f)) * k;
    }
    out = b;
    return true;
}

void Images::Draw(const WidgetLayout& layout, bool) {
    for (uint32_t i = 0; i < pages.size(); ++i) {
        Rect quad;
        if (!PageRect(i, layout.rect, quad)) {
            // Hidden: parked on its last frame, so it starts from its first when shown again.
            JumpToLastFrame(i);
            continue;
        }
        DrawPage(pages[i], quad, layout);
    }
}
