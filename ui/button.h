#pragma once

// Buttons: a text label that shows focus by pulsing and by corner brackets, optionally with a
// gun icon beside it and a picture of the heroes of a saved game.

#include <string>

#include "ui/widget.h"

class Button : public Widget {
public:
    Button(uint32_t id, uint32_t key);

    void Update(float dt) override;
    TextObject* GetTextObject() override { return &m_textObject; }
    void Draw(const WidgetLayout& layout, bool primary) override;

    // Fits a rectangle to the label, centred in it, with room for the brackets when asked; a
    // label wider than the rectangle keeps its width (and is drawn smaller).
    void PlaceText(Rect& r, bool withBrackets);

    const std::string& Label() const { return m_label; }
    uint8_t decorated = 1;

protected:
    struct Look {
        bool focused;
        bool flip;
        bool gun;
        int32_t heroes;
        int heroGame; // whose hero pictures
    };
    void DrawButton(const WidgetLayout& layout, const Look& look);
    // The focus brackets on a rectangle.
    void DrawBrackets(const Rect& R, const WidgetLayout& layout);
    // The label in a rectangle, pulsing when focused.
    void DrawLabel(const Rect& R, bool focused, const WidgetLayout& layout);
    // The label's laid-out width in canvas units for a rectangle of this height.
    float LabelWidth(float height);
    void FitWidth(Rect& r, float width);

    uint32_t m_key;
    std::string m_label;
    TextObject m_textObject;
};

class SelectButton final : public Button {
public:
    SelectButton(uint32_t id, uint32_t key) : Button(id, key) {}
    void Draw(const WidgetLayout& layout, bool primary) override;
    void PlaceText(Rect& r, bool iconRight, bool withIcon);
};

constexpr int32_t kNoHeroes = -1;

class ContinueButton final : public Button {
public:
    ContinueButton(uint32_t id, uint32_t key) : Button(id, key) {}
    void Draw(const WidgetLayout& layout, bool primary) override;
    void PlaceText(Rect& r, bool iconRight, int32_t heroes, bool withIcon);

    // The hero picture of the saved game, 0 to 3; any other value shows none.
    void SetHeroes(int32_t heroes) { m_heroes = heroes >= 0 && heroes <= 3 ? heroes : kNoHeroes; }
    int32_t Heroes() const { return m_heroes; }
    // The game whose heroes the pictures show (0 or 1); any other value follows the current
    // game.
    void SetGame(int game) { m_game = game; }

private:
    int32_t m_heroes = kNoHeroes;
    int m_game = -1;
};

// The hero picture names of both games (index + 4 for the second game).
extern const char* const kHeroPictures[8];
