// Every text of every screen of both games, in every language, lies inside the box that holds it
// (or inside the canvas where no box does), and no two texts run into each other on a line.

#include <functional>
#include <map>
#include <sstream>

#include "screens/game_options_menu.h"
#include "screens/game_password_menu.h"
#include "screens/splash_menu.h"
#include "tests/screens/flow_fixture.h"

namespace {

using TextFitTest = FlowTest;

constexpr float kSlack = 1.0f; // canvas units a glyph's cell may lean past its box

// How texts are tied to boxes: every text of a screen lies in the content rectangle of the
// screen's frame, the first box of its widget list (a box's own title in the whole box); the
// texts below lie elsewhere (in a box's content, or in the rectangle of a widget that is not a
// box). Screens without a box, and the footer, keep to the canvas.
constexpr uint32_t kCanvas = kNoWidget;
const std::map<MenuId, std::map<uint32_t, uint32_t>> kElsewhere = {
    // Player 1's hero choice and buttons in the lower box, player 2's invitation in the upper
    // one and its hero name in the lower one.
    {kGameOptionsMenu, {{68, 66}, {69, 66}, {70, 66}, {71, 63}, {72, 67}}},
    {kGamePasswordMenu, {{123, 122}}}, // the code in the field's frame
    {kOptionsMenu, {{30, kCanvas}}},   // the notices beside the panel
};

bool Inside(const Rect& q, const Rect& limit) {
    return q.x >= limit.x - kSlack && q.y >= limit.y - kSlack &&
           q.x + q.width <= limit.x + limit.width + kSlack &&
           q.y + q.height <= limit.y + limit.height + kSlack;
}

std::string Show(const Rect& r) {
    std::ostringstream s;
    s << "x " << r.x << "-" << r.x + r.width << ", y " << r.y << "-" << r.y + r.height;
    return s.str();
}

// What a glyph's soft clip lets show of it, cut at the clip's top and bottom only: a line that
// scrolls past an edge of its list; false when nothing shows. Cuts at the sides are what the
// test looks for, so the sides stay whole.
bool Shown(const DrawRecord& d, Rect& q) {
    q = d.quad;
    if (!d.Has("f_min_pt")) return true;
    const Vec2 min = d.P("f_min_pt"), max = d.P("f_max_pt"); // top left, bottom right
    const float bottom = std::max(q.y, max.y), top = std::min(q.y + q.height, min.y);
    if (top <= bottom || q.x >= max.x || q.x + q.width <= min.x) return false;
    q.y = bottom;
    q.height = top - bottom;
    return true;
}

WidgetLayout LayoutNow(MenuId menu, uint32_t id) {
    WidgetLayout layout(CurrentMenuId());
    LayoutMenuWidget(menu, id, layout);
    return layout;
}

// The texts of the screens drawn now, each against its box; faults are kept once per state and
// widget (and once more for a widget that is out only while focused).
class Walk {
public:
    using DrawFn = std::function<std::vector<DrawRecord>(Widget&, const WidgetLayout&)>;
    explicit Walk(DrawFn draw) : m_draw(std::move(draw)) {}

    void Check(const std::string& where) {
        const MenuId screen = CurrentMenuId();
        Menu* menu = GetMenu(screen);
        ASSERT_NE(menu, nullptr) << where;
        struct Drawn {
            uint32_t id;
            std::vector<Rect> glyphs;
            float lineHeight = 0.0f; // of its tallest glyph
        };
        std::vector<Drawn> texts;
        auto fault = [&](uint32_t id, const std::string& what) {
            const bool focused = id == menu->GetFocus();
            const std::string key = where + "/" + std::to_string(id) + (focused ? "f" : "");
            if (!faults.count(key))
                faults[key] = where + (focused ? ", focused" : "") + ": widget " +
                              std::to_string(id) + " " + what;
        };
        auto check = [&](MenuId owner, uint32_t id) {
            Widget* w = GetMenu(owner)->GetWidget(id);
            const WidgetLayout l = LayoutNow(owner, id);
            if (w == nullptr || l.opacity <= kEpsilon) return;
            Rect limit{0.0f, 0.0f, float(kCanvasWidth), float(kCanvasHeight)};
            std::string boxName = "the canvas";
            if (w->kind == kWidgetBox) {
                limit = l.rect;
                boxName = "its own frame";
            } else if (owner == screen) {
                const uint32_t box = BoxOf(menu, id);
                if (Widget* holder = box != kCanvas ? menu->GetWidget(box) : nullptr) {
                    limit = LayoutNow(screen, box).rect;
                    if (holder->kind == kWidgetBox)
                        limit = static_cast<Box*>(holder)->GetContentRect(limit);
                    boxName = "widget " + std::to_string(box);
                }
            }
            Drawn drawn{id, {}};
            bool out = false;
            for (const DrawRecord& d : m_draw(*w, l)) {
                if (d.program != "glyph" && d.program != "brackets") continue;
                Rect q;
                if (!Shown(d, q)) continue;
                if (d.program == "glyph") {
                    if (!(d.F("f_opacity") > kEpsilon)) continue;
                    drawn.glyphs.push_back(q);
                    drawn.lineHeight = std::max(drawn.lineHeight, d.quad.height);
                }
                if (!out && !Inside(q, limit)) {
                    out = true;
                    fault(id, "draws " + d.program + " at " + Show(q) + " outside " + boxName +
                                  " (" + Show(limit) + ")");
                }
            }
            if (!drawn.glyphs.empty()) texts.push_back(std::move(drawn));
            ++checked;
        };
        for (uint32_t id : menu->WidgetIds())
            check(screen, id);
        check(kBackgroundMenu, kFooterWidgetId);
        // Two texts on one line keep a quarter of a line apart, so that they read apart.
        for (size_t i = 0; i < texts.size(); ++i) {
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const float gap = 0.25f * std::min(texts[i].lineHeight, texts[j].lineHeight);
                for (const Rect& a : texts[i].glyphs) {
                    for (const Rect& b : texts[j].glyphs) {
                        const bool oneLine = a.y < b.y + b.height && b.y < a.y + a.height;
                        const float apart = std::max(b.x - (a.x + a.width), a.x - (b.x + b.width));
                        if (!oneLine || apart >= gap) continue;
                        fault(texts[i].id, "comes within " + std::to_string(apart) + " of widget " +
                                               std::to_string(texts[j].id) + " (" + Show(a) +
                                               " and " + Show(b) + ")");
                        goto next_pair;
                    }
                }
            next_pair:;
            }
        }
    }

    // The current screen with each of its buttons and selectors focused in turn.
    void CheckEachFocus(const std::string& where) {
        Menu* menu = GetMenu(CurrentMenuId());
        ASSERT_NE(menu, nullptr) << where;
        const uint32_t before = menu->GetFocus();
        std::vector<uint32_t> focusable;
        for (uint32_t id : menu->WidgetIds()) {
            const Widget* w = menu->GetWidget(id);
            if (w != nullptr && (w->kind == kWidgetButton || w->kind == kWidgetSelector))
                focusable.push_back(id);
        }
        if (focusable.empty()) focusable.push_back(before);
        for (uint32_t id : focusable) {
            menu->SetFocus(id);
            AtWidestPulse();
            Check(where);
        }
        menu->SetFocus(before);
        RunFrames(1);
    }

    std::map<std::string, std::string> faults;
    int checked = 0;

private:
    // Frames until a focused text is drawn at its largest (the pulse at its start).
    static void AtWidestPulse() {
        RunFrames(1);
        for (int i = 0; i < 40 && FocusPulse() > 0.02f; ++i)
            RunFrames(1);
    }
    static uint32_t BoxOf(Menu* menu, uint32_t id) {
        const auto screen = kElsewhere.find(menu->GetId());
        if (screen != kElsewhere.end()) {
            const auto box = screen->second.find(id);
            if (box != screen->second.end()) return box->second;
        }
        for (uint32_t frame : menu->WidgetIds()) {
            const Widget* w = menu->GetWidget(frame);
            if (w != nullptr && w->kind == kWidgetBox) return frame;
        }
        return kCanvas;
    }
    DrawFn m_draw;
};

GamePasswordMenu& Password() {
    return *static_cast<GamePasswordMenu*>(GetMenu(kGamePasswordMenu));
}

void TypeCode(const std::string& code) {
    while (!Password().Code().empty())
        Press(kActionBackspace);
    for (char c : code)
        Press(c >= 'A' && c <= 'Z' ? kActionLetterA + MenuAction(c - 'A')
                                   : kActionDigit0 + MenuAction(c - '0'));
}

// A screen state to look at: how to reach it, and how many pages it has that an action steps
// through (each page is looked at with every focus).
struct State {
    std::string name;
    std::function<void()> reach;
    int pages = 1;
    MenuAction next = kActionRight;
};

TEST_F(TextFitTest, EveryTextOfEveryScreenLiesInsideItsBoxInBothGamesAndEveryLanguage) {
    Walk walk([this](Widget& w, const WidgetLayout& l) { return DrawWidget(w, l); });
    auto gameSelect = [](uint32_t resume) {
        return [resume] {
            Settings().resumeWord[0] = resume;
            Settings().resumeWord[1] = resume;
            Reach(kGameSelectMenu, kSplashMenu);
        };
    };
    auto password = [](const std::string& code) {
        return [code] {
            Reach(kGamePasswordMenu, kGameOptionsMenu);
            TypeCode(code);
        };
    };
    const State states[] = {
        {"game select", gameSelect(~0u)},
        {"game select with saved games", gameSelect(0x00010203u)},
        {"start options", [] { Reach(kGameOptionsMenu, kGameSelectMenu); }},
        {"start options, player 2 joined",
         [] {
             Reach(kGameOptionsMenu, kGameSelectMenu);
             static_cast<GameOptionsMenu*>(GetMenu(kGameOptionsMenu))
                 ->UpdateOptionText(START_SECOND_HERO, START_TWO_PLAYERS);
         }},
        {"password", password("")},
        {"password WWWW", password("WWWW")},
        {"password MMWW", password("MMWW")},
        {"options", [] { Reach(kOptionsMenu, kGameSelectMenu); }},
        {"settings", [] { Reach(kSettingsMenu, kOptionsMenu); }},
        {"how to play", [] { Reach(kJoystickMenu, kOptionsMenu); }, 7},
        {"keyboard", [] { Reach(kKeyboardMenu, kOptionsMenu); }, 2},
        {"achievements", [] { Reach(kAchievementsMenu, kOptionsMenu); }, 6, kActionDown},
        {"leaderboard", [] { Reach(kLeaderboardMenu, kOptionsMenu); }, 2},
        {"quit", [] { Reach(kQuitMenu, kGameSelectMenu); }},
        {"museum", [] { Reach(kMuseumMenu, kGameSelectMenu); }, 7},
    };
    for (int game = 0; game < 2; ++game) {
        for (int language = 0; language < int(kLanguageCount); ++language) {
            SetTestLanguage(language);
            SetCurrentGame(game);
            const std::string at =
                "game " + std::to_string(game) + ", language " + std::to_string(language) + ", ";
            for (const State& s : states) {
                SetCurrentGame(game); // game select follows its focus from game to game
                s.reach();
                Settle();
                // From the first page (a screen may remember the last one shown).
                for (int page = 1; page < s.pages; ++page) {
                    Press(s.next == kActionRight ? kActionLeft : kActionUp);
                    RunSeconds(0.5f);
                }
                for (int page = 0; page < s.pages; ++page) {
                    walk.CheckEachFocus(at + s.name + " " + std::to_string(page));
                    Press(s.next);
                    RunSeconds(0.5f);
                }
            }
            // The error stands in place of the code.
            password("AB")();
            Settle();
            Press(kActionConfirm, 1);
            ASSERT_EQ(Password().BlinkCount() % 2, 1u);
            walk.Check(at + "password error");
            // The credits as they scroll by.
            Reach(kCreditsMenu, kOptionsMenu);
            for (int second = 0; second < 60; second += 2) {
                walk.Check(at + "credits at " + std::to_string(second) + " s");
                RunSeconds(2.0f);
            }
            // The title, the game and its pause screen.
            SetMenu(kSplashMenu, false);
            auto* splash = static_cast<SplashMenu*>(GetMenu(kSplashMenu));
            for (int i = 0; i < 2000 && splash->State() != SplashMenu::kWaiting; ++i)
                RunFrames(1);
            walk.Check(at + "title");
            StartNewGame(game);
            walk.Check(at + "in game");
            Press(kActionBack);
            Settle();
            ASSERT_EQ(CurrentScreen(), kPauseMenu);
            walk.CheckEachFocus(at + "pause");
        }
    }
    EXPECT_GT(walk.checked, 10000);
    std::string all;
    for (const auto& f : walk.faults)
        all += f.second + "\n";
    EXPECT_TRUE(walk.faults.empty()) << walk.faults.size() << " texts out of their boxes:\n" << all;
}

} // namespace
