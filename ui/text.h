#pragma once

// Text widgets: a label from a text key or a literal, a left-aligned paragraph with optional line
// bands, a heading, and the carousel's flashing arrow labels.

#include <string>

#include "ui/tween.h"
#include "ui/widget.h"

class Text : public Widget {
public:
    // The text of a key in the current language (empty for keys outside the table).
    Text(uint32_t id, uint32_t key);

    // Shows a literal from now on: the text is no longer fetched per language.
    void SetString(const std::string& literal);

    void Update(float dt) override;
    TextObject* GetTextObject() override { return &m_textObject; }
    void Draw(const WidgetLayout& layout, bool primary) override;

    uint32_t Key() const { return m_key; }
    const std::string& String() const { return m_text; }

protected:
    void Show(const std::string& text);

    TextObject m_textObject;
    uint32_t m_key;
    std::string m_text;
};

class Paragraph final : public Text {
public:
    Paragraph(uint32_t id, uint32_t key);
    void Draw(const WidgetLayout& layout, bool primary) override;

    // The line bands under the text, in canvas units, as they are drawn for a layout.
    std::vector<Rect> Bands(const WidgetLayout& layout);

    uint8_t mergeBands = 0;
    Color bandColor{0.0f, 0.0f, 0.0f, 0.0f};
};

class Title final : public Text {
public:
    Title(uint32_t id, uint32_t key);
    void Draw(const WidgetLayout& layout, bool primary) override;
};

class Game_Arrow final : public Text {
public:
    Game_Arrow(uint32_t id, const std::string& text);
    void Update(float dt) override;
    void Draw(const WidgetLayout& layout, bool primary) override;

    // Started by the carousel when the selection moves.
    Tween tween;
};
