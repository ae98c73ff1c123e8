// The password screen: the grid, typing, checking, the blink, and both games' tables.

#include <cstring>
#include <set>

#include "screens/game_password_menu.h"
#include "tests/screens/flow_fixture.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

using GamePasswordMenuTest = FlowTest;

// Widget ids run on key by key in three rows, A to M (84 to 96), N to Z (97 to 109), then the
// digits, DEL and ENT (110 to 121). The tests rely on this for sums such as kA + 1 for B and
// kDigit0 + 7 for 7.
constexpr uint32_t kA = 84, kM = 96, kN = 97, kX = 107, kY = 108, kZ = 109, kDigit0 = 110;
constexpr uint32_t kDigit9 = 119, kDel = 120, kEnt = 121;
constexpr uint32_t kFrame = 122, kCode = 123, kError = 124;
// Passed with kActionConfirm, it marks a typed Enter, which checks the code even when the focus is
// on another key.
constexpr uint32_t kEnterScanCode = 28;

GamePasswordMenu* Password() {
    return static_cast<GamePasswordMenu*>(GetMenu(kGamePasswordMenu));
}

// Unpacks a table code, first character in the highest byte: 0x41423737 gives "AB77". The shift is
// signed because the loop ends when it falls to -8; an unsigned one would wrap and never end.
std::string CodeOf(uint32_t packed) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>(packed >> shift);
    return s;
}

// Takes capitals and digits only. Whatever is not a capital goes through the digit sum, so a
// lower-case letter would give an unrelated action.
MenuAction LetterAction(char c) {
    return c >= 'A' && c <= 'Z' ? kActionLetterA + (c - 'A') : kActionDigit0 + (c - '0');
}

// Adds to the code already on the screen and moves the focus along with each accepted character.
// It does not check the code; a confirm has to follow.
void Type(const std::string& code) {
    for (char c : code)
        Press(LetterAction(c));
}

// Lays the widget out afresh on each call, so the result belongs to the current step of the blink.
float OpacityOf(uint32_t id) {
    WidgetLayout layout(kGamePasswordMenu);
    LayoutMenuWidget(kGamePasswordMenu, id, layout);
    return layout.opacity;
}

class GamePasswordFlow : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Reach(kGamePasswordMenu, kGameOptionsMenu);
        // Drops the sounds made on the way here, so that a test counts only those of its own
        // presses.
        TakeSounds();
    }
};

// Down adds 13 to the id: A (84) goes to N (97), and X (107) to DEL (120). The last row has only
// 12 keys, so Z, which would give 122, lands on ENT (121). Left and right stay within a row: M
// does not run on to N although their ids are neighbours.
TEST_F(GamePasswordFlow, TheGridMovesByRowsAndColumnsAndRefusesItsEdges) {
    struct Case {
        uint32_t from;
        MenuAction action;
        uint32_t to; // the same key: refused with "invalid"
    };
    for (const Case c :
         {Case{kA, kActionUp, kA}, Case{kA, kActionDown, kN}, Case{kN, kActionDown, kDigit0},
          Case{kX, kActionDown, kDel}, Case{kY, kActionDown, kEnt}, Case{kZ, kActionDown, kEnt},
          Case{kDigit0, kActionDown, kDigit0}, Case{kEnt, kActionUp, kY}, Case{kDel, kActionUp, kX},
          Case{kN, kActionUp, kA}, Case{kDigit0, kActionLeft, kDigit0}, Case{kA, kActionLeft, kA},
          Case{kN, kActionLeft, kN}, Case{kM, kActionRight, kM}, Case{kZ, kActionRight, kZ},
          Case{kEnt, kActionRight, kEnt}, Case{kDigit9, kActionRight, kDel},
          Case{kDel, kActionRight, kEnt}, Case{kDel, kActionLeft, kDigit9}}) {
        // Setting the focus directly keeps each case independent of where the one before it ended.
        Password()->SetFocus(c.from);
        Press(c.action);
        EXPECT_EQ(FocusOf(kGamePasswordMenu), c.to) << c.from << " " << c.action;
        const auto sounds = TakeSounds();
        // An accepted move is silent; a refused one makes exactly one sound.
        EXPECT_EQ(sounds.size(), c.to == c.from ? 1u : 0u) << c.from << " " << c.action;
    }
}

TEST_F(GamePasswordFlow, TypingAndTheGridBuildTheCodeOfAtMostFourCharacters) {
    Type("AB");
    EXPECT_EQ(FocusOf(kGamePasswordMenu), kA + 1);
    Password()->SetFocus(kDigit0 + 7);
    // Each confirm on a key adds its character, so two presses on 7 turn "AB" into "AB77".
    Press(kActionConfirm);
    Press(kActionConfirm);
    EXPECT_EQ(Password()->Code(), "AB77");
    EXPECT_TRUE(TakeSounds().empty());
    Press(LetterAction('Q'));
    EXPECT_EQ(Password()->Code(), "AB77");
    EXPECT_EQ(FocusOf(kGamePasswordMenu), kDigit0 + 7); // a full code does not move the focus
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"invalid"});
    // Four ways to delete, one character each: Backspace, the secondary action, confirm on DEL and
    // a click on DEL. The click works at once because DEL already has the focus. Together they
    // empty "AB77" without a sound.
    Press(kActionBackspace);
    Press(kActionSecondary);
    Password()->SetFocus(kDel);
    Press(kActionConfirm);
    ClickWidget(kGamePasswordMenu, kDel);
    EXPECT_EQ(Password()->Code(), "");
    EXPECT_TRUE(TakeSounds().empty());
    // Deleting from an empty code is refused like typing into a full one.
    Press(kActionBackspace);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"invalid"});
    // A click takes the focus first and presses the key the second time.
    ClickWidget(kGamePasswordMenu, kZ);
    EXPECT_EQ(Password()->Code(), "");
    ClickWidget(kGamePasswordMenu, kZ);
    EXPECT_EQ(Password()->Code(), "Z");
    const auto* code = static_cast<Text*>(Password()->GetWidget(kCode));
    EXPECT_EQ(code->String(), "Z");
}

TEST_F(GamePasswordFlow, AShortCodeBlinksTheErrorForTwoSecondsAndAnyPressShowsTheCodeAgain) {
    Type("AB3");
    Password()->SetFocus(kEnt);
    // The log goes to stderr, so the capture has to start before the press that writes it.
    CaptureStderr();
    Press(kActionConfirm);
    EXPECT_NE(GetCapturedStderr().find("Password: invalid password 'AB3'"), std::string::npos);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"invalid"});
    EXPECT_EQ(CurrentScreen(), kGamePasswordMenu);
    // Counts 5 to 0, one step each 0.4 s; the error shows in place of the code while odd.
    for (uint32_t count = 5;; --count) {
        EXPECT_EQ(Password()->BlinkCount(), count);
        const bool error = count % 2 == 1;
        EXPECT_EQ(OpacityOf(kError), error ? 1.0f : 0.0f) << count;
        EXPECT_EQ(OpacityOf(kCode), error ? 0.0f : 1.0f) << count;
        EXPECT_EQ(OpacityOf(kFrame), error ? 0.0f : 1.0f) << count;
        if (count == 0) break;
        // 24 frames are 0.4 s at 60 frames a second, one step of the count. Five steps take it
        // from 5 to 0 in 2 s.
        RunFrames(24);
    }
    // The count must stay at 0 rather than start over, and the rejected code is kept for the
    // player to correct.
    RunSeconds(2.0f);
    EXPECT_EQ(Password()->BlinkCount(), 0u);
    EXPECT_EQ(Password()->Code(), "AB3");

    Press(kActionConfirm, kEnterScanCode);
    EXPECT_EQ(Password()->BlinkCount(), 5u);
    // ENT has no key to its right, so the grid refuses this move, yet the press still ends the
    // blink.
    Press(kActionRight);
    EXPECT_EQ(Password()->BlinkCount(), 0u);
    EXPECT_EQ(OpacityOf(kCode), 1.0f);
}

// The column of a code gives the victims as 10 minus its index, so index 3 means 7. Row 2 of the
// first table is level 5 + 4 * 2 = 13.
TEST_F(GamePasswordFlow, ACodeAtIndexThreeStartsItsRowsLevelWithSevenVictims) {
    const PasswordRow& row = PasswordTable(0)[2];
    const std::string code = CodeOf(row.codes[3]);
    // A marker in the second game's slot, to show that accepting a code for the first game leaves
    // it alone.
    Settings().lastPassword[1][0] = 'Q';
    Type(code);
    Password()->SetFocus(kA); // a typed Enter checks wherever the focus is
    CaptureStderr();
    Press(kActionConfirm, kEnterScanCode);
    const std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("Password: level 13, 7 victims"), std::string::npos) << log;
    EXPECT_NE(log.find("Achievement 1 ("), std::string::npos) << log;
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    EXPECT_EQ(level_start_params.start_level, 13);
    EXPECT_EQ(level_start_params.counter_a, 10);
    EXPECT_EQ(level_start_params.player_count, 1);
    EXPECT_EQ(level_start_params.first_hero, 1);
    EXPECT_EQ(level_entered, 1);
    EXPECT_EQ(resume_allowed, 1);
    // Achievement 1 is bit 1 of the mask, hence the 2.
    EXPECT_NE(Settings().achievementMask & 2, 0u);
    EXPECT_EQ(std::string(Settings().lastPassword[0]), code);
    EXPECT_EQ(Settings().lastPassword[1][0], 'Q');
    // The game started at that level.
    EXPECT_EQ(peek_word(game_ram_maps[0].address[RAM_LEVEL]) & 0xFF, 13);
    // The code is shown again for this game only.
    Settle();
    Reach(kGamePasswordMenu, kGameOptionsMenu);
    EXPECT_EQ(Password()->Code(), code);
    // The slot read on entry follows the current game. The single marker also shows that a stored
    // code shorter than four characters is displayed as it is.
    SetCurrentGame(1);
    Reach(kGamePasswordMenu, kGameOptionsMenu);
    EXPECT_EQ(Password()->Code(), "Q");
}

// A code of the right length that is in no row is logged as unknown, not invalid, but blinks in
// the same way. It must not be stored either.
TEST_F(GamePasswordFlow, AnUnknownCodeFailsAndTheHeroesAndPlayersComeFromTheStartOptions) {
    CaptureStderr();
    Type("ZZZZ");
    Password()->SetFocus(kEnt);
    Press(kActionConfirm);
    EXPECT_NE(GetCapturedStderr().find("Password: unknown password 'ZZZZ'"), std::string::npos);
    EXPECT_EQ(CurrentScreen(), kGamePasswordMenu);
    EXPECT_EQ(Password()->BlinkCount(), 5u);
    EXPECT_EQ(Settings().lastPassword[0][0], 0);

    SetCurrentGame(1);
    Reach(kGameOptionsMenu, kGameSelectMenu);
    // These presses on the start options settle the hero and the two players expected below and
    // then open the password screen. The launch must carry those choices over instead of using its
    // own defaults.
    Press(kActionRight);
    Press(kActionOtherPad);
    Press(kActionDown);
    Press(kActionConfirm);
    ASSERT_EQ(CurrentScreen(), kGamePasswordMenu);
    Settle();
    // Entering the screen again loads the second game's stored code, so the failed "ZZZZ" is gone;
    // left in place, it would be full and refuse these characters. Row 16 is the last one, level 2
    // + 16 = 18.
    Type(CodeOf(PasswordTable(1)[16].codes[0]));
    Password()->SetFocus(kEnt);
    Press(kActionConfirm);
    EXPECT_EQ(CurrentScreen(), kGameMenu);
    EXPECT_EQ(level_start_params.start_level, 18);
    EXPECT_EQ(level_start_params.first_hero, 0);
    EXPECT_EQ(level_start_params.player_count, 2);
    // Two players earn the password's achievement too.
    EXPECT_NE(Settings().achievementMask & 2, 0u);
}

TEST_F(GamePasswordFlow, BackOrAClickOutsideTheGridReturnsToTheStartOptions) {
    ClickWidget(kGamePasswordMenu, 83); // the box itself: nothing
    EXPECT_EQ(CurrentScreen(), kGamePasswordMenu);
    ClickAt({20.0f, 20.0f});
    EXPECT_EQ(CurrentScreen(), kGameOptionsMenu);
    Settle();
    Reach(kGamePasswordMenu, kGameOptionsMenu);
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kGameOptionsMenu);
}

TEST_F(GamePasswordFlow, TheDeleteHintShowsTheBackspaceKeyCapOnTheKeyboardAndXOnAPad) {
    RunSeconds(0.5f); // the hints faded in
    Widget* footer = GetMenu(kBackgroundMenu)->GetWidget(kFooterWidgetId);
    ASSERT_NE(footer, nullptr);
    auto icons = [&] {
        WidgetLayout l(kGamePasswordMenu);
        LayoutMenuWidget(kBackgroundMenu, kFooterWidgetId, l);
        std::vector<Rect> sources;
        for (const DrawRecord& d : DrawWidget(*footer, l))
            if (d.program == "image") sources.push_back(d.source);
        return sources;
    };
    // Select (Enter), Back (Esc) and Delete: X types its letter here, Backspace deletes.
    EXPECT_EQ(icons(),
              (std::vector<Rect>{{256, 256, 256, 256}, {512, 256, 256, 256}, {0, 256, 256, 256}}));
    MenuFooter().SetControllerPresent(true); // a pad's X deletes
    EXPECT_EQ(icons(),
              (std::vector<Rect>{{256, 0, 256, 256}, {512, 0, 256, 256}, {768, 0, 256, 256}}));
    MenuFooter().SetControllerPresent(false);
}

// Reading stops at the first byte that is not a capital or a digit, or after four characters, so a
// damaged settings field cannot put other characters on the screen.
TEST_F(GamePasswordMenuTest, TheStoredPasswordIsReadAsItsLeadingCodeCharacters) {
    struct Case {
        const char field[8];
        const char* shown;
    };
    // The braced fields set bytes a string literal could not express here, such as eight
    // characters with no terminator or a zero in front of letters. A leading zero ends the code at
    // once, whatever follows it.
    const Case cases[] = {
        {"K7QF", "K7QF"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCD"}, // no end byte
        {{'A', 'b', 'C', 'D', 0, 0, 0, 0}, "A"},
        {{'9', '-', 0, 0, 0, 0, 0, 0}, "9"},
        {{'\xC3', '\xA9', 'A', 0, 0, 0, 0, 0}, ""},
        {{0, 'A', 'B', 'C', 'D', 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        std::memcpy(Settings().lastPassword[0], c.field, 8);
        // The field is read on entry, so the screen has to be entered again for each case.
        Reach(kGamePasswordMenu, kGameOptionsMenu);
        EXPECT_EQ(Password()->Code(), c.shown);
        EXPECT_EQ(StoredPassword(Settings().lastPassword[0]), c.shown);
    }
}

TEST_F(GamePasswordMenuTest, TheLookUpLogsEachKindOfRow) {
    // A zero marks an index without a code, and gaps are allowed: "BBBB" at index 2 gives 10 - 2 =
    // 8 victims, "DDDD" at index 9 gives 1.
    static constexpr uint32_t kCodes[3][kPasswordCodesPerRow] = {
        {PackPassword("AAAA"), 0, PackPassword("BBBB")},
        {PackPassword("CCCC")},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, PackPassword("DDDD")},
    };
    // One row of each kind: a plain level, the raw game row, which has no name to log, and a level
    // with a bonus number.
    const PasswordRow rows[] = {{kCodes[0], 7, 0, "Harbour"},
                                {kCodes[1], kRawGameLevel, 0, nullptr},
                                {kCodes[2], 20, 52, "Vault"}};
    struct Case {
        const char* code;
        bool found;
        uint8_t level, bonus, victims;
        const char* line;
    };
    for (const Case& c :
         {Case{"AAAA", true, 7, 0, 10, "Password: level 7 (Harbour), 10 victims"},
          Case{"BBBB", true, 7, 0, 8, "Password: level 7 (Harbour), 8 victims"},
          Case{"CCCC", true, 255, 0, 10, "Password: raw game emulation"},
          Case{"DDDD", true, 20, 52, 1, "Password: level 20-bonus (Vault), 1 victims"},
          Case{"AAA", false, 0, 0, 0, "Password: invalid password 'AAA'"},
          Case{"AAAAA", false, 0, 0, 0, "Password: invalid password 'AAAAA'"},
          Case{"EEEE", false, 0, 0, 0, "Password: unknown password 'EEEE'"}}) {
        uint8_t level = 0, bonus = 0, victims = 0;
        CaptureStderr();
        EXPECT_EQ(LookUpPassword(rows, c.code, level, bonus, victims), c.found) << c.code;
        // Compares the whole capture, so a look-up must write exactly one line.
        EXPECT_EQ(GetCapturedStderr(), std::string(c.line) + "\n");
        // After a failed look-up the three outputs are not checked, so callers should not read
        // them.
        if (!c.found) continue;
        EXPECT_EQ(level, c.level) << c.code;
        EXPECT_EQ(bonus, c.bonus) << c.code;
        EXPECT_EQ(victims, c.victims) << c.code;
    }
}

// The first game has 11 rows, levels 5 to 45 in steps of 4, with ten codes each; the second has 17
// rows, levels 2 to 18, with one code each.
TEST_F(GamePasswordMenuTest, BothTablesHaveTheirLevelsAndDistinctCodes) {
    struct Case {
        GameIndex game;
        uint8_t first, step, rows, codes;
    };
    // Shared by both tables, so a code may not appear twice even across the two games.
    std::set<uint32_t> all;
    for (const Case c : {Case{0, 5, 4, 11, 10}, Case{1, 2, 1, 17, 1}}) {
        const auto table = PasswordTable(c.game);
        ASSERT_EQ(table.size(), c.rows);
        for (size_t r = 0; r < table.size(); ++r) {
            EXPECT_EQ(table[r].level, c.first + c.step * r);
            EXPECT_EQ(table[r].bonus, 0);
            for (uint32_t i = 0; i < kPasswordCodesPerRow; ++i) {
                const uint32_t code = table[r].codes[i];
                // The used codes must fill the front of the row without a gap, and the remaining
                // indexes must be zero.
                EXPECT_EQ(code != 0, i < c.codes) << r << " " << i;
                if (code == 0) continue;
                for (char ch : CodeOf(code))
                    EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'));
                EXPECT_TRUE(all.insert(code).second) << CodeOf(code);
            }
        }
    }
    // A game index past the second gives an empty table rather than a read out of range.
    EXPECT_TRUE(PasswordTable(2).empty());
}

TEST_F(GamePasswordMenuTest, EveryCodeStartsTheDemoCartridgeAtItsLevel) {
    for (GameIndex game : {0u, 1u}) {
        SetCurrentGame(static_cast<int>(game));
        for (const PasswordRow& row : PasswordTable(game)) {
            Reach(kGamePasswordMenu, kGameOptionsMenu);
            // The screen opens with the last accepted code, which is already full; without erasing
            // it the new characters would be refused.
            while (!Password()->Code().empty())
                Press(kActionBackspace); // the code accepted before
            Type(CodeOf(row.codes[0]));
            Press(kActionConfirm, kEnterScanCode);
            ASSERT_EQ(CurrentScreen(), kGameMenu) << row.level;
            Settle();
            RunSeconds(1.0f); // past the level's ready pause
            EXPECT_EQ(peek_word(game_ram_maps[game].address[RAM_LEVEL]) & 0xFF, row.level);
            EXPECT_EQ(level_entered, 1);
        }
    }
}

} // namespace
