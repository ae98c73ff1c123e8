/*
 * Checks the paged joystick help for both games: which text and halos each page has, how the pages
 * wrap and slide, and where picture and text lie. The tests read the live widgets through three
 * accessors and drive the screen with actions or clicks, running time forward when a slide has to
 * end. The chosen game decides the page set, and a test that switches it enters the screen again
 * afterwards, because entry is what brings in the other game's pages. The last test measures the
 * texts directly, without paging to them.
 */
#include <gtest/gtest.h>

#include <map>

#include "screens/joystick_menu.h"
#include "tests/screens/options_fixture.h"

namespace {

constexpr uint32_t kPages = 44;

class JoystickMenuTest : public OptionsTest {
protected:
    // The casts of these three accessors are unchecked, so the widget numbers 43, 44 and 45 must
    // keep naming widgets of these types.
    static Arrows& Pages() {
        return *static_cast<Arrows*>(GetMenu(kJoystickMenu)->GetWidget(kPages));
    }
    static Joystick_Image& Picture() {
        return *static_cast<Joystick_Image*>(GetMenu(kJoystickMenu)->GetWidget(43));
    }
    static Joystick_Text& Texts() {
        return *static_cast<Joystick_Text*>(GetMenu(kJoystickMenu)->GetWidget(45));
    }
    // Steps and lets the slide end.
    static void Turn(MenuAction action) {
        EXPECT_TRUE(Act(kJoystickMenu, action));
        // Longer than the 0.25 seconds a slide lasts, so the next step starts from rest.
        RunSeconds(0.3f);
    }
};

TEST_F(JoystickMenuTest, PagesWrapAtBothEndsForEachGamesPageCount) {
    for (int game : {0, 1}) {
        SetCurrentGame(game);
        Reach(kJoystickMenu);
        // The index counts from 0: game 0 has seven pages and ends at 6, game 1 has nine and ends
        // at 8.
        const int32_t last = game == 0 ? 6 : 8;
        EXPECT_EQ(Pages().maxIndex, last);
        EXPECT_EQ(Pages().index, 0);
        Turn(kActionLeft);
        EXPECT_EQ(Pages().index, last) << "left on page 1 shows the last";
        Turn(kActionRight);
        EXPECT_EQ(Pages().index, 0) << "right on the last shows page 1";
        Turn(kActionRight);
        EXPECT_EQ(Pages().index, 1);
    }
}

TEST_F(JoystickMenuTest, EachGameHasItsTextsHalosAndTint) {
    // The halos of each page, by the button they light.
    const std::map<std::string, Halo> named = {
        {"move1", {0, 0, 128, 128, 152, 260}},   {"move2", {0, 128, 128, 128, 369, 190}},
        {"move3", {464, 0, 128, 128, 224, 178}}, {"A", {304, 0, 80, 80, 452, 264}},
        {"B", {384, 80, 80, 80, 487, 308}},      {"X", {384, 0, 80, 80, 410, 301}},
        {"Y", {304, 80, 80, 80, 447, 340}},      {"L", {128, 0, 176, 96, 125, 367}},
        {"R", {128, 96, 176, 96, 390, 389}},     {"Start", {192, 192, 64, 64, 357, 305}}};
    using Names = std::vector<std::vector<std::string>>;
    // Texts and halo lists run in parallel, one entry of each per page. Game 0 lights L and R
    // together on one page; game 1 gives them a page each and adds one with the three move halos
    // plus A, which makes nine pages instead of seven.
    const struct {
        int game;
        std::vector<int32_t> texts;
        Names halos;
        Color tint;
    } cases[] = {
        {0,
         {110, 111, 112, 113, 114, 115, 116},
         {{"move1", "move2", "move3"}, {"A"}, {"B"}, {"X"}, {"Y"}, {"L", "R"}, {"Start"}},
         {0.5f, 1.0f, 0.5f, 1.0f}},
        {1,
         {138, 139, 140, 141, 142, 143, 144, 145, 146},
         {{"move1", "move2", "move3"},
          {"move1", "move2", "move3", "A"},
          {"A"},
          {"B"},
          {"X"},
          {"Y"},
          {"L"},
          {"R"},
          {"Start"}},
         {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SetCurrentGame(c.game);
        Reach(kJoystickMenu); // entering after the switch shows the other game
        EXPECT_EQ(Texts().keys, c.texts) << c.game;
        // Stops the test on a mismatch, because the loops below index the screen's lists with the
        // expected sizes.
        ASSERT_EQ(Picture().halos.size(), c.halos.size()) << c.game;
        for (size_t page = 0; page < c.halos.size(); ++page) {
            ASSERT_EQ(Picture().halos[page].size(), c.halos[page].size()) << c.game << page;
            for (size_t i = 0; i < c.halos[page].size(); ++i) {
                // Looked up with at, so a misspelt name in the table throws instead of adding an
                // empty halo.
                const Halo& want = named.at(c.halos[page][i]);
                const Halo& got = Picture().halos[page][i];
                EXPECT_TRUE(got.sourceX == want.sourceX && got.sourceY == want.sourceY &&
                            got.width == want.width && got.height == want.height &&
                            got.x == want.x && got.y == want.y)
                    << c.game << " page " << page << " " << c.halos[page][i];
            }
        }
        // Red tells the two tints apart, 0.5 for game 0 against 1.0 for game 1; green is 1.0 in
        // both.
        EXPECT_EQ(Picture().haloColor.r, c.tint.r);
        EXPECT_EQ(Picture().haloColor.g, c.tint.g);
        // Compares the resolved string as well as the key, which shows that entry has also
        // refreshed the text on display.
        EXPECT_EQ(Texts().texts[0].text, GetString(uint32_t(c.texts[0])));
    }
}

TEST_F(JoystickMenuTest, EveryEntryStartsOnPageOneWithoutASlide) {
    SetCurrentGame(1);
    Reach(kJoystickMenu);
    Turn(kActionRight);
    Act(kJoystickMenu, kActionRight); // leave in the middle of a slide
    // Two frames are enough to start the slide but not to finish it; the assertion below makes
    // sure the screen really is left in mid-slide.
    RunFrames(2);
    ASSERT_NE(Pages().slide.direction, kSlideRest);
    // Switching the game as well means that the new entry must reset the position and the slide
    // while it loads another page set.
    SetCurrentGame(0);
    Reach(kJoystickMenu);
    EXPECT_EQ(Pages().index, 0);
    EXPECT_EQ(Pages().slide.current, 0u);
    EXPECT_EQ(Pages().slide.target, 0u);
    EXPECT_EQ(Pages().slide.direction, kSlideRest);
    EXPECT_FLOAT_EQ(Pages().slide.duration, 0.25f);
    // The first step then slides over a quarter of a second.
    Act(kJoystickMenu, kActionRight);
    // At 0.1 of 0.25 seconds the slide is still running; the further 0.2 below brings it to 0.3,
    // past its end.
    RunSeconds(0.1f);
    EXPECT_EQ(Pages().slide.direction, kSlideHigher);
    RunSeconds(0.2f);
    EXPECT_EQ(Pages().slide.direction, kSlideRest);
}

TEST_F(JoystickMenuTest, OnlyLeftRightAndBackAreTaken) {
    Reach(kJoystickMenu);
    for (MenuAction a : {kActionUp, kActionDown, kActionConfirm, kActionOtherPad, MenuAction(1)})
        EXPECT_FALSE(Act(kJoystickMenu, a)) << a;
    Press(kActionBack);
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(JoystickMenuTest, PressesStepByTheArrowsTheFrameTakesOneAndBesideItIsBack) {
    Reach(kJoystickMenu);
    const Rect pages = RectOf(kJoystickMenu, kPages);
    ClickAt({pages.x + 10.0f, pages.y + 48.0f});
    // From page index 0 the left arrow wraps to 6, the last page of game 0, so this test counts on
    // game 0 being current.
    EXPECT_EQ(Pages().index, 6);
    // Lets the slide end before the click on the other arrow.
    RunSeconds(0.3f);
    ClickAt({pages.x + pages.width - 10.0f, pages.y + 48.0f});
    EXPECT_EQ(Pages().index, 0);
    ClickAt({pages.x + pages.width / 2.0f, pages.y + 48.0f});
    EXPECT_EQ(Pages().index, 0) << "the middle";
    const Rect frame = RectOf(kJoystickMenu, 42);
    // Inside the frame but off the arrows: the frame must take the press, or it would count as one
    // beside the panel and go back.
    ClickAt({frame.x + 100.0f, frame.y + 30.0f});
    EXPECT_EQ(CurrentScreen(), kJoystickMenu);
    ClickAt({frame.x - 10.0f, frame.y + 30.0f});
    EXPECT_EQ(CurrentScreen(), kOptionsMenu);
}

TEST_F(JoystickMenuTest, LayoutCentresThePictureInTheLeftPartAndClipsTheTexts) {
    Reach(kJoystickMenu);
    const Rect frame = RectOf(kJoystickMenu, 42);
    const Rect& safe = m_renderer->safeRect;
    EXPECT_EQ(frame, (Rect{safe.x + 96.0f, safe.y + 203.0f, 1632.0f, 620.0f}));
    const Texture* picture = FindTexture("windows.joystick");
    ASSERT_TRUE(picture && picture->HasSize());
    const Rect image = RectOf(kJoystickMenu, 43);
    // The picture is centred in the left 45 percent of the frame: 0.45 * 1632 = 734.4, so its
    // centre lies 367.2 from the frame's left edge.
    EXPECT_FLOAT_EQ(image.x + image.width / 2.0f, frame.x + 0.45f * 1632.0f / 2.0f);
    EXPECT_EQ(image.width, float(picture->Width()));
    EXPECT_EQ(image.y, frame.y);

    Menu* menu = GetMenu(kJoystickMenu);
    // Lays the text out at rest and as seen from the options screen, to compare where the text
    // goes with where its clips stay.
    for (MenuId context : {kJoystickMenu, kOptionsMenu}) {
        WidgetLayout text(context);
        menu->LayoutWidget(45, context, text);
        // In numbers, the area starts 677.28 + 64 = 741.28 from the frame's left edge and is 897.6
        // - 128 = 769.6 wide.
        const Rect rest{frame.x + 0.415f * 1632.0f + 64.0f, frame.y + 48.0f,
                        0.55f * 1632.0f - 128.0f, 476.0f};
        EXPECT_EQ(text.clip, rest) << "the clips stay where the text rests";
        EXPECT_EQ(text.outerClip, rest);
        // Seen from the options screen the text is one outer height up, corrected by the outer
        // rectangle's own offset; the clips get no such shift.
        const float rise =
            context == kOptionsMenu ? m_renderer->outerRect.height + m_renderer->outerRect.y : 0.0f;
        EXPECT_FLOAT_EQ(text.rect.y, rest.y + rise) << context;
    }
}

TEST_F(JoystickMenuTest, EveryPageTextFitsItsAreaInEveryLanguage) {
    Reach(kJoystickMenu);
    const Rect area = RectOf(kJoystickMenu, 45);
    for (int game : {0, 1}) {
        for (int32_t key : JoystickMenu::PageTexts(game)) {
            for (uint32_t language = 0; language < 5; ++language) {
                TextObject text("static", 60.0f, 0, 1);
                // Has to be set before Layout, so that the height read below belongs to the text
                // laid out for this width.
                text.maxWidth = uint32_t(area.width);
                text.SetText(GetString(uint32_t(key), language));
                text.Layout();
                const Font* font = text.ActiveFont();
                // The font's line height is read below, so a missing font has to end the test
                // here.
                ASSERT_NE(font, nullptr);
                EXPECT_LE(text.Measure(60.0f), area.width) << key << " " << language;
                // The height is in the font's own units and is scaled to size 60: with a line
                // height of 30, a height of 90 would become 180.
                EXPECT_LE(text.height * 60.0f / float(font->lineHeight), area.height)
                    << key << " " << language;
            }
        }
    }
}

} // namespace
