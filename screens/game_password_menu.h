#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include "game/game.h"
#include "screens/password_key.h"
#include "ui/ui.h"

// A level password: four characters A-Z or 0-9 packed big-endian, the first in the top byte.
constexpr uint32_t PackPassword(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// One row of a game's passwords: code i (0 = unused) starts the level with 10 - i victims.
struct PasswordRow {
    const uint32_t* codes; // 10 entries
    uint8_t level;         // 255: the game boots without a level start
    uint8_t bonus;         // not 0: a bonus level
    const char* title;     // a short level name, or null
};

constexpr uint32_t kPasswordCodesPerRow = 10;
constexpr uint8_t kRawGameLevel = 255;

// The passwords of a game; empty for an unknown index.
std::span<const PasswordRow> PasswordTable(GameIndex game);

// Finds a code in a table and writes the log line of the result: false for a code that is not
// four characters long or is not in the table.
bool LookUpPassword(std::span<const PasswordRow> table, const std::string& code, uint8_t& level,
                    uint8_t& bonus, uint8_t& victims);

// The stored password of a settings field: its leading A-Z and 0-9, at most four, read from at
// most the field's eight bytes.
std::string StoredPassword(const char (&field)[8]);

// Plays "invalid".
void PlayInvalidSound();

// Screen 4: a four-character level password from a grid of 38 keys or typed.
class GamePasswordMenu final : public Menu {
public:
    GamePasswordMenu();

    bool OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) override;
    bool OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) override;
    void Update(float dt) override;
    void OnEnter() override;
    void Layout(uint32_t widgetId, WidgetLayout& layout) override;
    Widget* GetWidget(uint32_t widgetId) override;
    void SetFooterHints(bool instant) override;

    // Checks the code against the current game's table; on success stores it and sets up the
    // level start, on failure starts the blink of the error text.
    bool CheckPassword(const std::string& code, uint8_t& level, uint8_t& bonus, uint8_t& victims);

    const std::string& Code() const { return m_code; }
    uint32_t BlinkCount() const { return m_blinkCount; }

private:
    void Append(char c);
    void Delete();
    // Checks the code; a valid one starts its level.
    void Submit();
    // What confirm does on a key of the grid.
    void Press(uint32_t key);
    void ShowCode();

    Box m_box;
    std::array<std::unique_ptr<PasswordKey>, 38> m_keys;
    RectangleWidget m_frame;
    Text m_codeText;
    Text m_error;
    TextObject m_widestCode; // the code the field is sized for
    std::string m_code;
    uint32_t m_blinkCount = 0;
    Tween m_blink;
};
