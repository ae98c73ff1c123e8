#include <algorithm>

#include "store/store.h"
#include "ui/draw.h"
#include "ui/footer.h"

namespace {

void Fetch(FooterHint& hint) {
    hint.text.SetText(GetString(hint.key));
}

} // namespace

Footer::Footer(uint32_t id) : Widget(id, kWidgetOther) {
    crossfade.Start(true, 0.0f);
}

void Footer::SetHints(const FooterHintKeys& keys, bool instant,
                      const FooterIconColumns& keyboardIcons) {
    for (size_t i = 0; i < 4; ++i) {
        previous[i].key = current[i].key;
        previous[i].keyboardIcon = current[i].keyboardIcon;
        Fetch(previous[i]);
        current[i].key = int32_t(keys[i]) < 1 ? kNoText : keys[i];
        current[i].keyboardIcon = std::min(keyboardIcons[i], kSlotIconColumns[3]);
        Fetch(current[i]);
    }
    crossfade.Start(true, instant ? 0.0f : 0.25f);
}

void Footer::Update(float dt) {
    crossfade.Update(dt);
    // The language can change at any time.
    for (size_t i = 0; i < 4; ++i) {
        Fetch(previous[i]);
        Fetch(current[i]);
    }
}

void Footer::Draw(const WidgetLayout& layout, bool) {
    const Rect& q = layout.rect;
    const float p = m_theme != nullptr ? m_theme->tween.Progress() : 1.0f;
    const float k = CurrentGame() == 1 ? p : 1.0f - p;
    const Color green{0.33f, 0.66f, 0.0f, 1.0f}, yellow{1.0f, 1.0f, 0.0f, 1.0f};
    const Color C = LerpColor(green, yellow, k);
    const float row = m_controllerPresent ? 0.0f : 1.0f;
    const float c = std::clamp(crossfade.Progress(), 0.0f, 1.0f);
    Texture* icons = FindTexture("windows.icons");
    for (size_t i = 0; i < 4; ++i) {
        const float hasOld = previous[i].key != kNoText ? 1.0f : 0.0f;
        const float hasNew = current[i].key != kNoText ? 1.0f : 0.0f;
        const float alpha = (hasOld + (hasNew - hasOld) * c) * layout.opacity;
        if (alpha <= kEpsilon) continue;
        const float x = q.x + float(i) * q.width / 4.0f;
        // A slot whose old and new hints show the same is drawn once, steadily; else the old one
        // fades out and the new one in. Icons and texts each take that rule on their own.
        auto crossFade = [&](bool same, auto draw) {
            if (hasOld != 0.0f && hasNew != 0.0f && same) {
                draw(current[i], alpha);
                return;
            }
            if (hasOld != 0.0f) draw(previous[i], (1.0f - c) * layout.opacity);
            if (hasNew != 0.0f) draw(current[i], c * layout.opacity);
        };
        // The controller row shows the slot's own button; the keyboard row the hint's key.
        auto column = [&](const FooterHint& hint) {
            return m_controllerPresent ? uint32_t(i + 1) : hint.keyboardIcon;
        };
        crossFade(column(previous[i]) == column(current[i]), [&](FooterHint& hint, float opacity) {
            if (opacity <= kEpsilon) return; // faded out
            ImageLook look;
            look.opacity = opacity;
            look.saturation = layout.saturation;
            DrawImage(icons, {256.0f * float(column(hint)), 256.0f * row, 256.0f, 256.0f},
                      {x, q.y, q.height, q.height}, look);
        });
        // The text ends a quarter of the bar's height before the next slot's icon: a longer
        // one (some translations are) is drawn smaller; without room, none is drawn.
        const float room = q.width / 4.0f - 1.5f * q.height;
        const Rect textRect{x + 1.25f * q.height, q.y, room, q.height};
        crossFade(previous[i].key == current[i].key, [&](FooterHint& hint, float opacity) {
            if (opacity <= kEpsilon || !(room > kEpsilon)) return; // faded out, or no room
            SetTint(hint.text, C);
            hint.text.opacity = opacity;
            hint.text.saturation = layout.saturation;
            DrawText(hint.text, textRect, layout);
        });
    }
}
