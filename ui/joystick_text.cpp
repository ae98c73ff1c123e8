#include "ui/joystick_text.h"
#include "store/store.h"
#include "ui/arrows.h"
#include "ui/draw.h"
#include "ui/tween.h"

namespace {

// A key outside the string table gives an empty text, so its page stays in place but blank.
std::string PageText(int32_t key) {
    return key >= 0 && uint32_t(key) < kStringCount ? GetString(uint32_t(key)) : std::string();
}

} // namespace

void Joystick_Text::SetItems(const std::vector<int32_t>& keyList) {
    keys = keyList;
    texts.clear();
    texts.reserve(keys.size());
    for (int32_t key : keys) {
        TextObject& t = texts.emplace_back("static", 60.0f, 0, 1);
        t.maxWidth = 1024;
        t.SetText(PageText(key));
    }
}

void Joystick_Text::Update(float dt) {
    if (!(dt > kEpsilon)) return;
    for (size_t i = 0; i < texts.size() && i < keys.size(); ++i)
        texts[i].SetText(PageText(keys[i]));
}

void Joystick_Text::Draw(const WidgetLayout& layout, bool) {
    if (selector == nullptr) return;
    const Rect& q = layout.rect;
    const uint32_t width = q.width > 0.0f ? uint32_t(q.width) : 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const float o = selector->slide.Offset(uint32_t(i));
        if (!(o > -1.0f && o < 1.0f)) continue;
        TextObject& t = texts[i];
        // The wrap width follows the layout; the text is marked dirty only when that width
        // changes.
        if (t.maxWidth != width) {
            t.maxWidth = width;
            t.dirty = 1;
        }
        // At an offset of 0.5, a rectangle 800 wide puts the text 400 units to the right.
        DrawText(t, Rect{q.x + q.width * o, q.y, q.width, q.height}, layout);
    }
}
