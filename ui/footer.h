#pragma once

// The bar of button hints at the bottom of every screen: four slots of an icon and a short text,
// cross-fading from one screen's hints to the next; the text colour follows the background's
// theme slide.

#include <array>
#include <cstdint>

#include "ui/tween.h"
#include "ui/widget.h"

// The footer's hints: four text keys (Select, Back, and two more), 0 or kNoText for none.
using FooterHintKeys = std::array<uint32_t, 4>;
// The column of the icon sheet each slot's keyboard icon is taken from: the slot's own (its
// index + 1) unless a screen's key for that hint is another one.
using FooterIconColumns = std::array<uint32_t, 4>;
constexpr FooterIconColumns kSlotIconColumns = {1, 2, 3, 4};
// Column 0 of the sheet's keyboard row holds the Backspace key cap.
constexpr uint32_t kBackspaceIconColumn = 0;

constexpr float kFooterTextSize = 60.0f;
// The footer's widget id on the background screen.
constexpr uint32_t kFooterWidgetId = 2;

struct FooterHint {
    FooterHint() : text("arial", kFooterTextSize, 0, 1) {}
    uint32_t key = kNoText;
    uint32_t keyboardIcon = 0; // its icon's column in the keyboard row
    TextObject text;
};

class Footer final : public Widget {
public:
    explicit Footer(uint32_t id);

    // Keys of 0 or ~0 leave a slot empty.
    void SetHints(const FooterHintKeys& keys, bool instant,
                  const FooterIconColumns& keyboardIcons = kSlotIconColumns);
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;

    // The background's theme slide, whose tween drives the text colour.
    void SetTheme(const PageSlide* theme) { m_theme = theme; }
    const PageSlide* Theme() const { return m_theme; }
    // Whether any game controller holds a pad slot: the icons show its buttons, else the keys.
    void SetControllerPresent(bool present) { m_controllerPresent = present; }

    FooterHint previous[4];
    FooterHint current[4];
    Tween crossfade;

private:
    const PageSlide* m_theme = nullptr;
    bool m_controllerPresent = false;
};
