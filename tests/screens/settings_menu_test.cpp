#include <gtest/gtest.h>

#include <cmath>

#include "screens/settings_menu.h"
#include "tests/screens/options_fixture.h"

namespace {

// Widget ids on the settings screen. The bar is a separate widget lying inside the volume row, so
// a click at its height can hit either the bar or the row's arrows, depending on x.
constexpr uint32_t kVolumeRow = 36, kBar = 37, kScreenRow = 39, kLanguageRow = 41;

class SettingsMenuTest : public OptionsTest {
protected:
    // The cast is unchecked, so the id must belong to an Arrows widget: one of the three row ids,
    // not kBar.
    static Arrows& Row(uint32_t id) {
        return *static_cast<Arrows*>(GetMenu(kSettingsMenu)->GetWidget(id));
    }
    static SettingsMenu& Screen() { return *static_cast<SettingsMenu*>(GetMenu(kSettingsMenu)); }
    static void Focus(uint32_t id) { GetMenu(kSettingsMenu)->SetFocus(id); }
    // The bar's span in this screen's own context.
    static void Span(float& start, float& span) {
        WidgetLayout bar(kSettingsMenu);
        GetMenu(kSettingsMenu)->LayoutWidget(kBar, kSettingsMenu, bar);
        // Only the inner part of the bar answers to clicks: 32 is cut off at each end, so a width
        // of 704 leaves a span of 640, or 20 for each of the 32 volume steps.
        start = bar.rect.x + 32.0f;
        span = bar.rect.width - 64.0f;
    }
    // Half of the bar's height of 64, so clicks land on its middle line.
    static float BarY() { return RectOf(kSettingsMenu, kBar).y + 32.0f; }
};

// Lives outside the test because the callback that counts into it captures nothing. The test using
// it must set it to zero first.
int s_repeatStops = 0;

TEST_F(SettingsMenuTest, EachEntryReloadsTheSelectorsFromTheLiveState) {
    g_masterVolume = 0.5f;
    SetTestLanguage(2);
    m_renderer->SetFullScreen(true);
    Reach(kSettingsMenu, kOptionsMenu);
    // The volume index is the master volume times 32, here 0.5 * 32 = 16. On the screen row 0
    // means full screen and 1 windowed; the language index is the language number itself.
    EXPECT_EQ(Row(kVolumeRow).index, 16);
    EXPECT_EQ(Row(kScreenRow).index, 0);
    EXPECT_EQ(Row(kLanguageRow).index, 2);
    EXPECT_EQ(Screen().Origin(), kOptionsMenu);
    EXPECT_FALSE(Screen().Changed());
    EXPECT_EQ(FocusOf(kSettingsMenu), kVolumeRow);

    // 0.99 * 32 = 31.68, which tells truncation (31) from rounding (32).
    g_masterVolume = 0.99f;
    SetTestLanguage(4);
    m_renderer->SetFullScreen(false);
    Reach(kSettingsMenu, kPauseMenu);
    EXPECT_EQ(Row(kVolumeRow).index, 31) << "truncated";
    EXPECT_EQ(Row(kScreenRow).index, 1);
    EXPECT_EQ(Row(kLanguageRow).index, 4);
    EXPECT_EQ(Screen().Origin(), kPauseMenu);
}

TEST_F(SettingsMenuTest, SelectorsStopAtTheirEndsAndTheStepsApplyAtOnce) {
    Reach(kSettingsMenu);
    const struct {
        uint32_t row;
        int32_t index;
        MenuAction action;
        bool handled;
        int32_t after;
    } cases[] = {
        {kVolumeRow, 32, kActionRight, false, 32}, {kVolumeRow, 0, kActionLeft, false, 0},
        {kVolumeRow, 32, kActionLeft, true, 31},   {kVolumeRow, 0, kActionRight, true, 1},
        {kScreenRow, 0, kActionLeft, false, 0},    {kScreenRow, 1, kActionRight, false, 1},
        {kScreenRow, 1, kActionLeft, true, 0},     {kLanguageRow, 0, kActionLeft, false, 0},
        {kLanguageRow, 4, kActionRight, false, 4}, {kLanguageRow, 0, kActionRight, true, 1},
    };
    for (const auto& c : cases) {
        Focus(c.row);
        Row(c.row).SetIndex(c.index);
        if (c.row == kScreenRow) m_renderer->SetFullScreen(c.index == 0);
        EXPECT_EQ(Act(kSettingsMenu, c.action), c.handled) << c.row << " " << c.index;
        EXPECT_EQ(Row(c.row).index, c.after) << c.row << " " << c.index;
        RunFrames(1);
    }
    // The last steps took effect: full screen, the volume and the language.
    EXPECT_TRUE(m_renderer->IsFullScreen());
    EXPECT_FLOAT_EQ(g_masterVolume, 1.0f / 32.0f);
    EXPECT_EQ(Settings().masterVolume, 2048u);
    EXPECT_EQ(GetLanguage(), 1);
    EXPECT_EQ(Settings().language, 1);
}

TEST_F(SettingsMenuTest, TheVolumeFieldRoundsTheMasterVolume) {
    Reach(kSettingsMenu);
    for (int32_t index : {0, 1, 7, 31, 32}) {
        // Starts one step beside the wanted index so that a real action produces the volume: 7 is
        // reached from 8 by left. 32 has no neighbour above it and is reached from 31 by right.
        Row(kVolumeRow).SetIndex(index + 1 > 32 ? 31 : index + 1);
        Act(kSettingsMenu, index + 1 > 32 ? kActionRight : kActionLeft);
        ASSERT_EQ(Row(kVolumeRow).index, index);
        EXPECT_FLOAT_EQ(g_masterVolume, float(index) / 32.0f);
        EXPECT_EQ(Settings().masterVolume,
                  uint32_t(std::trunc(float(index) / 32.0f * 65536.0f + 0.5f)));
    }
}

TEST_F(SettingsMenuTest, UpAndDownWalkTheRowsAndTheVolumeRowNeedsAudio) {
    Reach(kSettingsMenu);
    EXPECT_FALSE(Act(kSettingsMenu, kActionUp));
    EXPECT_TRUE(Act(kSettingsMenu, kActionDown));
    EXPECT_EQ(FocusOf(kSettingsMenu), kScreenRow);
    EXPECT_TRUE(Act(kSettingsMenu, kActionDown));
    EXPECT_EQ(FocusOf(kSettingsMenu), kLanguageRow);
    EXPECT_FALSE(Act(kSettingsMenu, kActionDown));
    EXPECT_TRUE(Act(kSettingsMenu, kActionUp));
    EXPECT_TRUE(Act(kSettingsMenu, kActionUp));
    EXPECT_EQ(FocusOf(kSettingsMenu), kVolumeRow);

    // Without audio output the focus leaves the volume row at the next update and up cannot
    // come back to it.
    g_audioAvailable = false;
    RunFrames(1);
    EXPECT_EQ(FocusOf(kSettingsMenu), kScreenRow);
    EXPECT_FALSE(Act(kSettingsMenu, kActionUp));
    EXPECT_EQ(FocusOf(kSettingsMenu), kScreenRow);
    g_audioAvailable = true;
    // No frame runs after the audio comes back, so the key handler itself has to see that the
    // volume row can take the focus again.
    EXPECT_TRUE(Act(kSettingsMenu, kActionUp));
}

TEST_F(SettingsMenuTest, UpdatesBeforeTheOutputStartsLeaveTheVolumeRowFocused) {
    // At start-up every screen updates before the audio output has started.
    SetMenu(kOptionsMenu, false);
    // The options screen is current during these frames. Missing audio must not move the settings
    // focus now, unlike in the test above, where the settings screen is the one showing.
    g_audioAvailable = false;
    RunFrames(5);
    g_audioAvailable = true;
    Reach(kSettingsMenu);
    EXPECT_EQ(FocusOf(kSettingsMenu), kVolumeRow);
}

TEST_F(SettingsMenuTest, TheBarShowsTheMarkerOnlyWithAudio) {
    Reach(kSettingsMenu);
    Widget& bar = *GetMenu(kSettingsMenu)->GetWidget(kBar);
    WidgetLayout layout(kSettingsMenu);
    GetMenu(kSettingsMenu)->LayoutWidget(kBar, kSettingsMenu, layout);
    for (bool audio : {true, false}) {
        g_audioAvailable = audio;
        RunFrames(1);
        size_t glyphs = 0;
        // Only the bar's own records are counted, so text drawn by other widgets cannot add to the
        // one glyph of the marker.
        for (const DrawRecord& d : DrawWidget(bar, layout))
            glyphs += d.program == "glyph" ? 1 : 0;
        EXPECT_EQ(glyphs, audio ? 1u : 0u) << audio;
    }
}

TEST_F(SettingsMenuTest, APressOnTheBarSetsTheVolumeFromItsPosition) {
    Reach(kSettingsMenu);
    float start = 0.0f, span = 0.0f;
    Span(start, span);
    ASSERT_FLOAT_EQ(span, 640.0f);
    // The index is the position within the span times 32, plus 0.5, truncated. At 0.11 of the span
    // that is 3.52 + 0.5 = 4.02, so 4; just inside the right end it is about 32.5 but still below
    // it, so 32.
    const struct {
        float x;
        int32_t index;
    } cases[] = {{start, 0},
                 {start + span - 0.01f, 32},
                 {start + span * 0.5f, 16},
                 {start + span * 0.1f, 3}, // 3.2 + 0.5
                 {start + span * 0.11f, 4}};
    for (const auto& c : cases) {
        // No case expects 10, so a click that did nothing would fail.
        Row(kVolumeRow).SetIndex(10);
        ClickAt({c.x, BarY()});
        EXPECT_EQ(Row(kVolumeRow).index, c.index) << c.x - start;
        EXPECT_FLOAT_EQ(g_masterVolume, float(c.index) / 32.0f) << c.x - start;
    }
    // On the middle of the selector but outside the span: nothing.
    Row(kVolumeRow).SetIndex(10);
    // 0.3 is no multiple of 1/32, so applying any index would change it visibly.
    g_masterVolume = 0.3f;
    // The span is half open: a press at start gives index 0, while one at start + span is already
    // outside.
    for (float x : {start - 1.0f, start + span}) {
        ClickAt({x, BarY()});
        EXPECT_EQ(Row(kVolumeRow).index, 10);
        EXPECT_FLOAT_EQ(g_masterVolume, 0.3f);
    }
    // The arrows step.
    const Rect row = RectOf(kSettingsMenu, kVolumeRow);
    // 10 in from the row's edge hits an arrow, and 48 is half the row's height of 96. The row
    // already has the focus, so the press steps at once.
    ClickAt({row.x + 10.0f, row.y + 48.0f});
    EXPECT_EQ(Row(kVolumeRow).index, 9);
    ClickAt({row.x + row.width - 10.0f, row.y + 48.0f});
    EXPECT_EQ(Row(kVolumeRow).index, 10);
    EXPECT_FLOAT_EQ(g_masterVolume, 10.0f / 32.0f);
}

TEST_F(SettingsMenuTest, PressesFocusRowsAndTheScreenRowAppliesItsModeAndStopsTheHeldClick) {
    s_repeatStops = 0;
    SetPointerRepeatStop([] { ++s_repeatStops; });
    Reach(kSettingsMenu);
    const Rect row = RectOf(kSettingsMenu, kScreenRow);
    const Vec2 left{row.x + 10.0f, row.y + 48.0f}, middle{row.x + row.width / 2.0f, row.y + 48.0f};
    ClickAt(left);
    EXPECT_EQ(FocusOf(kSettingsMenu), kScreenRow) << "a press on an unfocused row only focuses";
    EXPECT_EQ(Row(kScreenRow).index, 1);
    EXPECT_EQ(s_repeatStops, 0);

    ClickAt(left);
    EXPECT_EQ(Row(kScreenRow).index, 0);
    EXPECT_TRUE(m_renderer->IsFullScreen());
    EXPECT_EQ(s_repeatStops, 1);
    // The middle changes nothing but applies the shown mode again (here: after an outside change
    // that the selector has not followed yet).
    m_renderer->SetFullScreen(false);
    ClickAt(middle);
    EXPECT_TRUE(m_renderer->IsFullScreen());
    EXPECT_EQ(s_repeatStops, 2);
    ClickAt(left);
    EXPECT_EQ(Row(kScreenRow).index, 0) << "at the end of a list without wrap";
    EXPECT_EQ(s_repeatStops, 3);

    // The language row steps only by its arrows.
    const Rect languages = RectOf(kSettingsMenu, kLanguageRow);
    ClickAt({languages.x + languages.width / 2.0f, languages.y + 48.0f});
    ClickAt({languages.x + languages.width - 10.0f, languages.y + 48.0f});
    EXPECT_EQ(GetLanguage(), 1);
    ClickAt({languages.x + languages.width / 2.0f, languages.y + 48.0f});
    EXPECT_EQ(GetLanguage(), 1);
    EXPECT_EQ(CurrentScreen(), kSettingsMenu);

    // The frame takes a press; beside it is back.
    const Rect frame = RectOf(kSettingsMenu, 34);
    ClickAt({frame.x + 20.0f, frame.y + 20.0f});
    EXPECT_EQ(CurrentScreen(), kSettingsMenu);
    ClickAt({frame.x - 20.0f, frame.y + 20.0f});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(SettingsMenuTest, TheScreenSelectorFollowsAChangeMadeOutsideTheScreen) {
    Reach(kSettingsMenu);
    ASSERT_EQ(Row(kScreenRow).index, 1);
    m_renderer->SetFullScreen(true); // as Alt+Enter does
    RunFrames(1);
    EXPECT_EQ(Row(kScreenRow).index, 0);
    m_renderer->SetFullScreen(false);
    RunFrames(1);
    EXPECT_EQ(Row(kScreenRow).index, 1);
}

TEST_F(SettingsMenuTest, LeavingSavesOnlyAfterAVolumeOrLanguageChange) {
    // What counts is that an accepted volume or language step took place, not whether the final
    // value differs: left and then right still saves. A right step on the volume row is refused
    // only at index 32, so the last case needs full volume, and the earlier volume case ends where
    // it began.
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, MenuAction>> steps;
        bool saved;
    } cases[] = {
        {"nothing", {}, false},
        {"the screen mode only", {{kScreenRow, kActionLeft}, {kScreenRow, kActionRight}}, false},
        {"the volume and back", {{kVolumeRow, kActionLeft}, {kVolumeRow, kActionRight}}, true},
        {"the language", {{kLanguageRow, kActionRight}}, true},
        {"a refused step", {{kVolumeRow, kActionRight}}, false},
    };
    for (const auto& c : cases) {
        // Clears the record of the previous case's save. Language 0 leaves the right step in the
        // language case somewhere to go.
        ForgetSave();
        SetTestLanguage(0);
        Reach(kSettingsMenu);
        for (const auto& [row, action] : c.steps) {
            Focus(row);
            Act(kSettingsMenu, action);
        }
        EXPECT_FALSE(SettingsSaved()) << c.what << ": nothing is written while the screen shows";
        Press(kActionBack);
        EXPECT_EQ(CurrentScreen(), kOptionsMenu);
        EXPECT_EQ(SettingsSaved(), c.saved) << c.what;
        // Lets the transition back finish before the next case opens the screen again.
        Settle();
    }
}

TEST_F(SettingsMenuTest, BackReturnsToTheScreenThatOpenedIt) {
    for (MenuId origin : {kOptionsMenu, kPauseMenu}) {
        Reach(kSettingsMenu, origin);
        Press(kActionBack);
        EXPECT_EQ(CurrentScreen(), origin);
        EXPECT_TRUE(MenuTransitionRunning());
        Settle();
    }
}

TEST_F(SettingsMenuTest, LanguageNamesStayInTheirOwnLanguagesWhileTheTitlesSwitch) {
    Reach(kSettingsMenu);
    Focus(kLanguageRow);
    Arrows& languages = Row(kLanguageRow);
    Text& title = *static_cast<Text*>(GetMenu(kSettingsMenu)->GetWidget(35));
    // Each pass presses right once, so the expected numbers hold only when the language starts at
    // 0.
    for (int language : {1, 2, 3, 4}) {
        Act(kSettingsMenu, kActionRight);
        RunFrames(1);
        EXPECT_EQ(GetLanguage(), language);
        EXPECT_EQ(title.String(), GetString(100, uint32_t(language)));
        // Name i is read from language i's own strings: entry 197 in language 2 is "Italiano",
        // whatever language is current. The title instead reads entry 100 in the current language.
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(languages.literals[i], GetString(195 + i, i)) << language;
        EXPECT_EQ(languages.textObject.text,
                  GetString(195 + uint32_t(language), uint32_t(language)));
    }
    EXPECT_EQ(languages.literals,
              (std::vector<std::string>{"English", "Français", "Italiano", "Deutsch", "Español"}));
}

TEST_F(SettingsMenuTest, LayoutPlacesTheRowsBarAndTitlesAndDropsInFromTheOptionsAndPause) {
    Reach(kSettingsMenu);
    const Rect& safe = m_renderer->safeRect;
    // The frame is centred in the safe area, and the other positions are offsets from its lower
    // left corner. Since y grows upwards, the volume row, with the largest offset, is the top one.
    const float px = safe.x + (safe.width - 1120.0f) / 2.0f,
                py = safe.y + (safe.height - 672.8f) / 2.0f;
    const float rx = safe.x + (safe.width - 896.0f) / 2.0f;
    const struct {
        uint32_t id;
        Rect rect;
    } cases[] = {
        {34, {px, py, 1120.0f, 672.8f}},
        {36, {rx, py + 417.6f, 896.0f, 96.0f}},
        {39, {rx, py + 244.8f, 896.0f, 96.0f}},
        {41, {rx, py + 72.0f, 896.0f, 96.0f}},
        {37, {rx + 96.0f, py + 417.6f + 16.0f, 704.0f, 64.0f}},
        {35, {rx, py + 417.6f + 72.0f, 896.0f, 80.0f}},
        {38, {rx, py + 244.8f + 72.0f, 896.0f, 80.0f}},
        {40, {rx, py + 72.0f + 72.0f, 896.0f, 80.0f}},
    };
    // Added to y in the options and pause contexts, which puts the whole dialog higher by this
    // amount; moving to its own context brings it down into place. In the game select context it
    // stays at its resting position.
    const float rise = m_renderer->outerRect.height + m_renderer->outerRect.y;
    Menu* menu = GetMenu(kSettingsMenu);
    for (const auto& c : cases) {
        for (MenuId context : {kSettingsMenu, kOptionsMenu, kPauseMenu, kGameSelectMenu}) {
            WidgetLayout layout(context);
            menu->LayoutWidget(c.id, context, layout);
            const bool up = context == kOptionsMenu || context == kPauseMenu;
            EXPECT_FLOAT_EQ(layout.rect.x, c.rect.x) << c.id;
            EXPECT_NEAR(layout.rect.y, c.rect.y + (up ? rise : 0.0f), 1e-3f)
                << c.id << " " << context;
            EXPECT_FLOAT_EQ(layout.rect.width, c.rect.width) << c.id;
            EXPECT_FLOAT_EQ(layout.rect.height, c.rect.height) << c.id;
        }
    }
}

} // namespace
