#include "screens/game_password_menu.h"

#include <cstring>

#include "audio/audio.h"
#include "platform/platform.h"
#include "screens/game_options_menu.h"

namespace {

constexpr uint32_t kBoxId = 83;
// The key ids must stay contiguous: 84 to 121 are the 38 entries of m_keys, and characters, rows
// and positions are all computed from the distance to kFirstKey.
constexpr uint32_t kFirstKey = 84; // "A"; the letters run to 109
constexpr uint32_t kFirstDigit = 110;
constexpr uint32_t kDeleteKey = 120;
constexpr uint32_t kEnterKey = 121;
constexpr uint32_t kFrameId = 122;
constexpr uint32_t kCodeId = 123;
constexpr uint32_t kErrorId = 124;

// Gives the rows A to M, N to Z, and a last row of only 12 keys: ten digits, Del and Ent.
constexpr uint32_t kRowKeys = 13;
constexpr size_t kCodeLength = 4;
constexpr float kKeyHeight = 96.0f;
constexpr float kBlinkSeconds = 0.4f;
// Odd counts show the error, so an odd start makes it appear at once.
constexpr uint32_t kBlinks = 5;
constexpr Color kFieldColor{0.2f, 0.5f, 0.15f, 1.0f};

bool IsKey(uint32_t id) {
    return id >= kFirstKey && id <= kEnterKey;
}

uint32_t RowOf(uint32_t key) {
    // N has id 97, so (97 - 84) / 13 puts it in row 1; Ent gives 37 / 13, row 2.
    return (key - kFirstKey) / kRowKeys;
}

// The character of a letter or digit key, 0 for the others.
char CharacterOf(uint32_t key) {
    if (key >= kFirstKey && key < kFirstDigit) return static_cast<char>('A' + (key - kFirstKey));
    if (key >= kFirstDigit && key < kDeleteKey) return static_cast<char>('0' + (key - kFirstDigit));
    return 0;
}

bool IsCodeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

void PlayInvalidSound() {
    AudioPlaySound("invalid", 1.0f);
}

std::string StoredPassword(const char (&field)[8]) {
    // The field comes from the settings file: it may lack its end byte or hold anything.
    std::string code;
    for (size_t i = 0; i < sizeof field && code.size() < kCodeLength; ++i) {
        // Stops at the first other character instead of skipping it, so a field holding AB-C gives
        // AB.
        if (!IsCodeCharacter(field[i])) break;
        code += field[i];
    }
    return code;
}

bool LookUpPassword(std::span<const PasswordRow> table, const std::string& code, uint8_t& level,
                    uint8_t& bonus, uint8_t& victims) {
    // Four characters fill the 32 bits of the packed code exactly, so any other length is refused
    // first. The output values stay untouched on failure.
    if (code.size() != kCodeLength) {
        DebugLog("Password: invalid password '%s'", code.c_str());
        return false;
    }
    // Each character pushes the earlier ones up a byte, in the order PackPassword uses: ABCD
    // becomes 0x41424344.
    uint32_t packed = 0;
    for (char c : code)
        packed = packed << 8 | static_cast<uint8_t>(c);
    for (const PasswordRow& row : table) {
        for (uint32_t i = 0; i < kPasswordCodesPerRow; ++i) {
            // Unused entries are skipped explicitly. If a code occurs twice, the first row holding
            // it wins.
            if (row.codes[i] == 0 || row.codes[i] != packed) continue;
            level = row.level;
            bonus = row.bonus;
            // The position in the row carries the victims: entry 0 means 10, entry 9 means 1.
            victims = static_cast<uint8_t>(kPasswordCodesPerRow - i);
            // A bonus row may have no title, and a null pointer must not reach the %s of its log
            // line.
            const char* title = row.title ? row.title : "";
            if (level == kRawGameLevel) {
                DebugLog("Password: raw game emulation");
            } else if (bonus != 0) {
                DebugLog("Password: level %d-bonus (%s), %d victims", level, title, victims);
            } else if (row.title) {
                DebugLog("Password: level %d (%s), %d victims", level, title, victims);
            } else {
                DebugLog("Password: level %d, %d victims", level, victims);
            }
            return true;
        }
    }
    DebugLog("Password: unknown password '%s'", code.c_str());
    return false;
}

GamePasswordMenu::GamePasswordMenu()
    : Menu(kGamePasswordMenu), m_box(kBoxId, 46), m_frame(kFrameId, 8.0f),
      m_codeText(kCodeId, kNoText), m_error(kErrorId, 49), m_widestCode("static", 0.0f, 1, 1) {
    for (uint32_t key = kFirstKey; key <= kEnterKey; ++key) {
        const char c = CharacterOf(key);
        const std::string label = c ? std::string(1, c) : key == kDeleteKey ? "Del" : "Ent";
        m_keys[key - kFirstKey] = std::make_unique<PasswordKey>(key, label);
    }
    m_widgetIds.push_back(kBoxId);
    for (uint32_t key = kFirstKey; key <= kEnterKey; ++key)
        m_widgetIds.push_back(key);
    m_widgetIds.insert(m_widgetIds.end(), {kFrameId, kCodeId, kErrorId});
    m_focus = kFirstKey;
    if (TextObject* text = m_codeText.GetTextObject()) text->SetFont("static");
    m_widestCode.SetText("WWWW");
}

Widget* GamePasswordMenu::GetWidget(uint32_t widgetId) {
    if (IsKey(widgetId)) return m_keys[widgetId - kFirstKey].get();
    switch (widgetId) {
    case kBoxId: return &m_box;
    case kFrameId: return &m_frame;
    case kCodeId: return &m_codeText;
    case kErrorId: return &m_error;
    default: return nullptr;
    }
}

void GamePasswordMenu::SetFooterHints(bool instant) {
    // On the keyboard X types the letter; Backspace deletes.
    SetFooterHintKeys({7, 8, 12, kNoText}, instant, {1, 2, kBackspaceIconColumn, 4});
}

void GamePasswordMenu::OnEnter() {
    // The last accepted code of this game is filled in, ready to be confirmed again or edited.
    m_code = StoredPassword(g_settings.lastPassword[CurrentGame()]);
    ShowCode();
    m_blinkCount = 0;
    m_blink = Tween{};
}

void GamePasswordMenu::ShowCode() {
    m_codeText.SetString(m_code);
}

void GamePasswordMenu::Append(char c) {
    if (m_code.size() >= kCodeLength) {
        PlayInvalidSound();
        return;
    }
    m_code += c;
    ShowCode();
}

void GamePasswordMenu::Delete() {
    if (m_code.empty()) {
        PlayInvalidSound();
        return;
    }
    m_code.pop_back();
    ShowCode();
}

bool GamePasswordMenu::CheckPassword(const std::string& code, uint8_t& level, uint8_t& bonus,
                                     uint8_t& victims) {
    const int game = CurrentGame();
    if (!LookUpPassword(PasswordTable(static_cast<GameIndex>(game)), code, level, bonus, victims)) {
        m_blinkCount = kBlinks;
        m_blink.Start(true, kBlinkSeconds);
        return false;
    }
    char(&stored)[8] = g_settings.lastPassword[game];
    std::memset(stored, 0, sizeof stored);
    std::memcpy(stored, code.data(), std::min(code.size(), sizeof stored - 1));

    prepare_level_start(level, bonus);
    if (level != kRawGameLevel) Achieve(1, 0xFFFFFFFFu);
    return true;
}

void GamePasswordMenu::Submit() {
    uint8_t level = 0, bonus = 0, victims = 0;
    if (CheckPassword(m_code, level, bonus, victims)) {
        SetMenu(kGameMenu, true);
    } else {
        PlayInvalidSound();
    }
}

void GamePasswordMenu::Press(uint32_t key) {
    if (const char c = CharacterOf(key)) {
        Append(c);
    } else if (key == kDeleteKey) {
        Delete();
    } else if (key == kEnterKey) {
        Submit();
    }
}

bool GamePasswordMenu::OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    // The code shows again at once.
    m_blinkCount = 0;
    // A focus outside the grid falls back to the first key, so the row and column below stay in
    // range.
    const uint32_t key = IsKey(m_focus) ? m_focus : kFirstKey;
    const uint32_t row = RowOf(key);
    const uint32_t column = (key - kFirstKey) % kRowKeys;
    switch (action) {
    case kActionUp:
        if (row == 0) {
            PlayInvalidSound();
        } else {
            m_focus = key - kRowKeys;
        }
        break;
    case kActionDown:
        if (row == 2) {
            PlayInvalidSound();
        } else {
            // The last row has one key fewer. Down from Z (109) would give 122, the id of the
            // frame, and is held at Ent.
            m_focus = std::min(key + kRowKeys, kEnterKey);
        }
        break;
    case kActionLeft:
        if (column == 0) {
            PlayInvalidSound();
        } else {
            m_focus = key - 1;
        }
        break;
    case kActionRight:
        // Ent is in column 11, so the column test alone would let the focus run on to id 122.
        if (column == kRowKeys - 1 || key == kEnterKey) {
            PlayInvalidSound();
        } else {
            m_focus = key + 1;
        }
        break;
    case kActionConfirm:
        // A typed Enter checks the code wherever the focus is.
        if (scanCode != 0) {
            Submit();
        } else {
            Press(key);
        }
        break;
    case kActionSecondary:
    case kActionBackspace: Delete(); break;
    case kActionBack: SetMenu(kGameOptionsMenu, true); break;
    default:
        // Assumes that the digit actions directly follow the letter actions, as the key ids do,
        // because one offset serves both. Typing also moves the focus to the matching key; with a
        // full code the focus stays.
        if (action >= kActionLetterA && action <= kActionDigit0 + 9) {
            if (m_code.size() >= kCodeLength) {
                PlayInvalidSound();
            } else {
                m_focus = action + (kFirstKey - kActionLetterA);
                Append(CharacterOf(m_focus));
            }
        }
        break;
    }
    // Every press is consumed, even one that has no meaning here.
    return true;
}

bool GamePasswordMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    m_blinkCount = 0;
    static const std::vector<uint32_t> s_targets = [] {
        std::vector<uint32_t> ids;
        for (uint32_t key = kFirstKey; key <= kEnterKey; ++key)
            ids.push_back(key);
        // The box is a target too, so that a press between the keys does not count as a miss and
        // close the screen.
        ids.push_back(kBoxId);
        return ids;
    }();
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, s_targets, point, part);
    if (hit == kNoWidget) {
        SetMenu(kGameOptionsMenu, true);
    } else if (IsKey(hit)) {
        // As on the options screen, the first press moves the focus and the next one uses the key.
        if (hit != m_focus) {
            m_focus = hit;
        } else {
            Press(hit);
        }
    }
    return true;
}

void GamePasswordMenu::Update(float dt) {
    Menu::Update(dt);
    if (m_blink.IsFinished()) return;
    m_blink.Update(dt);
    if (m_blink.IsFinished() && m_blinkCount > 0) {
        // Each finished tween takes one off the count: 5, 3 and 1 show the error, 4 and 2 the
        // code, 0.4 seconds each. A count cleared by input lets the running tween end without a
        // restart.
        --m_blinkCount;
        m_blink.Start(true, kBlinkSeconds);
    }
}

void GamePasswordMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    Rect box = CentredInSafeArea(1112.0f, 620.0f);
    if (layout.context == kGameOptionsMenu) box.y += OffCanvasRise();
    if (layout.context == kGameMenu) box.y -= OffCanvasRise();
    if (widgetId == kBoxId) {
        layout.rect = box;
        return;
    }
    const Rect c = m_box.GetContentRect(box);
    if (IsKey(widgetId)) {
        const uint32_t index = widgetId - kFirstKey;
        const float width = widgetId < kFirstDigit ? 80.0f : 72.0f;
        Rect r{c.x + static_cast<float>(index % kRowKeys) * width,
               c.y + c.height - static_cast<float>(index / kRowKeys + 1) * kKeyHeight, width,
               kKeyHeight};
        if (widgetId == kDeleteKey || widgetId == kEnterKey) r.width = 160.0f;
        if (widgetId == kEnterKey) r.x += 88.0f;
        layout.rect = r;
        return;
    }
    const Rect frame{c.x + 0.3f * c.width, c.y + 32.0f, 0.4f * c.width, 160.0f};
    // While the error blinks, it stands in place of the code.
    const bool errorShown = m_blinkCount % 2 == 1;
    switch (widgetId) {
    case kFrameId:
        layout.rect = frame;
        if (errorShown) layout.opacity = 0.0f;
        break;
    case kCodeId: {
        layout.rect = InsetRect(frame, 8.0f, 8.0f);
        if (errorShown) layout.opacity = 0.0f;
        // Every code is drawn at the size at which the widest fits the field, so that a code
        // keeps its size as it is typed.
        const Font* font = m_widestCode.ActiveFont();
        if (font != nullptr)
            m_codeText.GetTextObject()->size =
                m_widestCode.DrawScale(layout.rect) * float(font->lineHeight);
        break;
    }
    case kErrorId:
        // In place of the field and its frame, which are hidden meanwhile: as wide as the panel.
        layout.rect = InsetRect(Rect{c.x, frame.y, c.width, frame.height}, 8.0f, 24.0f);
        if (!errorShown) layout.opacity = 0.0f;
        break;
    default: return;
    }
    layout.color = kFieldColor;
}
