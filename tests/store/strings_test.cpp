#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/store.h"
#include "store/usage.h"

namespace {

// The high bits of the lead byte give the number of continuation bytes, each of which must look
// like 10xxxxxx. For "ü" (C3 BC), C3 >> 5 is 6, so one byte must follow, and BC & C0 is 80. The
// terminating zero fails that test, so a sequence cut short returns false before the scan can pass
// the end.
bool IsValidUtf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int extra = *p < 0x80         ? 0
                    : (*p >> 5) == 6  ? 1
                    : (*p >> 4) == 14 ? 2
                    : (*p >> 3) == 30 ? 3
                                      : -1;
        if (extra < 0) return false;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

// Counts "%s" and reports any other use of '%' as a test failure without stopping the scan. For a
// '%' at the very end, p[1] is the terminator, so the read stays inside the string.
int CountPlaceholders(const char* s) {
    int n = 0;
    for (const char* p = s; (p = strchr(p, '%')) != nullptr; ++p) {
        if (p[1] == 's')
            ++n;
        else
            ADD_FAILURE() << "stray % in \"" << s << "\"";
    }
    return n;
}

class Strings : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(0); }
    void TearDown() override { SetLanguage(-1); }
};

TEST_F(Strings, EveryTextIsPresentValidAndPlaceholdersOnlyWhereExpected) {
    for (uint32_t key = 0; key < kStringCount; ++key) {
        for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
            const char* text = LocalizedStrings[key][lang];
            ASSERT_NE(text, nullptr) << key << "/" << lang;
            EXPECT_TRUE(IsValidUtf8(text)) << key << "/" << lang;
            const int expected = key == 207                       ? 2
                                 : key == kTextDataUnusable       ? 1
                                 : key == kTextSettingsUnreadable ? 1
                                 : key == kTextKeptCopiesTaken    ? 3
                                                                  : 0;
            EXPECT_EQ(CountPlaceholders(text), expected) << key << "/" << lang;
            EXPECT_EQ(*text == '\0', key == 0) << key << "/" << lang;
        }
    }
    // The command line's usage, with the settings file's path.
    for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
        ASSERT_NE(UsageStrings[lang], nullptr) << lang;
        EXPECT_TRUE(IsValidUtf8(UsageStrings[lang])) << lang;
        EXPECT_EQ(CountPlaceholders(UsageStrings[lang]), 1) << lang;
    }
}

TEST_F(Strings, TellingRows) {
    struct Row {
        uint32_t key;
        const char* texts[5];
    };
    const Row rows[] = {
        {1, {"OpenGL 3.3 initialization error.", nullptr, nullptr, nullptr, nullptr}},
        {2, {"Quit", nullptr, nullptr, "Beenden", nullptr}},
        {3,
         {"PRESS ANY BUTTON", "APPUYEZ SUR UNE TOUCHE", "PREMI QUALSIASI PULSANTE",
          "DRÜCKE EINE BELIEBIGE TASTE", nullptr}},
        {4,
         {"PRESS ANY BUTTON", "APPUYEZ SUR UNE TOUCHE", "PREMI QUALSIASI TASTO",
          "DRÜCKE EINE BELIEBIGE TASTE", nullptr}},
        {5,
         {"PRESS ANY BUTTON", "APPUYEZ SUR UN BOUTON", "PREMI QUALSIASI PULSANTE",
          "DRÜCKE EINEN BELIEBIGEN KNOPF", nullptr}},
        {7, {"Select", "Valider", "Conferma", "Bestätigen", "Validar"}},
        {8, {"Back", "Retour", "Indietro", "Zurück", "Atrás"}},
        {195, {"English", "Anglais", "Inglese", "Englisch", "Inglés"}},
        {196, {"French", "Français", "Francese", "Französisch", "Francés"}},
        {203, {"Loading…", nullptr, nullptr, nullptr, nullptr}},
    };
    for (const Row& row : rows) {
        for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
            if (row.texts[lang]) {
                EXPECT_EQ(GetString(row.key, lang), row.texts[lang]) << row.key;
            }
        }
    }
    // Each language names itself in its own row.
    const char* own[] = {"English", "Français", "Italiano", "Deutsch", "Español"};
    for (uint32_t i = 0; i < kLanguageCount; ++i)
        EXPECT_EQ(GetString(195 + i, i), own[i]);
    // The rights line reads the same everywhere; the renderer's error names what is missing here.
    for (uint32_t lang = 1; lang < kLanguageCount; ++lang) {
        EXPECT_EQ(GetString(6, lang), GetString(6, 0));
    }
    for (uint32_t lang = 0; lang < kLanguageCount; ++lang) {
        EXPECT_NE(GetString(1, lang).find("OpenGL 3.3"), std::string::npos) << lang;
        EXPECT_EQ(GetString(1, lang).find("DirectX"), std::string::npos) << lang;
    }
}

TEST_F(Strings, UnknownKeysGiveTheEmptyText) {
    EXPECT_EQ(GetString(kStringCount, 0), "");
    EXPECT_EQ(GetString(~0u, ~0u), "");
    EXPECT_EQ(GetString(0, 3), "");
}

TEST_F(Strings, CurrentLanguageIsReadAtEachLookup) {
    EXPECT_EQ(GetString(2), "Quit");
    SetLanguage(3);
    EXPECT_EQ(GetString(2, kCurrentLanguage), "Beenden");
    // A language outside the table means the one in effect, never a read past the row.
    EXPECT_EQ(GetString(2, 7), "Beenden");
    SetLanguage(9); // out of range: follows the system again
    // The system's language varies by machine, so only its range is checked.
    EXPECT_EQ(GetLanguage() < 5, true);
    SetLanguage(0);
    EXPECT_EQ(GetString(7), "Select");
}

TEST_F(Strings, FormatString) {
    EXPECT_EQ(FormatString("Release, %u-bit, DirectX 11", 64u), "Release, 64-bit, DirectX 11");
    EXPECT_EQ(FormatString("Password: level %d (%s), %d victims", 12, "KXQT", 3),
              "Password: level 12 (KXQT), 3 victims");
    EXPECT_EQ(FormatString("%s", ""), "");
    // A long argument shows that the result is not cut to a small fixed size.
    std::string longText(5000, 'x');
    EXPECT_EQ(FormatString("%s!", longText.c_str()), longText + "!");
}

} // namespace
