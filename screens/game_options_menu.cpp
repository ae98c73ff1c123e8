#include "screens/game_options_menu.h"

#include "game/game.h"
#include "input/input.h"

namespace {

constexpr uint32_t kUpper1 = 62, kUpper2 = 63, kFirstHeroArt = 64, kSecondHeroArt = 65;
constexpr uint32_t kLower1 = 66, kLower2 = 67, kHeroChoice = 68, kPlay = 69, kPassword = 70;
constexpr uint32_t kInvitation = 71, kSecondName = 72;

constexpr Rect kArea1{240.0f, 160.0f, 608.0f, 800.0f};
constexpr Rect kArea2{1072.0f, 352.0f, 608.0f, 608.0f};
constexpr float kUpperHeight = 448.0f;
constexpr float kDimmed = 0.25f;
constexpr float kInvitationMargin = 24.0f; // from the sides of player 2's box

constexpr ImageDef kOptionsImages[] = {
    {225, "images\\%s.png", "rulf_options"},
    {225, "images\\%s.png", "mirra_options"},
    {225, "images\\%s.png", "rulf_full"},
    {225, "images\\%s.png", "mirra_full"},
};

// The names of the heroes: key 200 the first, 201 the second.
constexpr uint32_t kFirstHeroName = 200;
constexpr uint32_t kSecondHeroName = 201;

Rect UpperBand(const Rect& area) {
    return {area.x, area.y + area.height - kUpperHeight, area.width, kUpperHeight};
}

Rect LowerBand(const Rect& area) {
    return {area.x, area.y, area.width, area.height - kUpperHeight + 1.0f};
}

} // namespace

// Cuts the frame of a whole area in two at the lower edge of the upper box. The corners at the cut
// are interpolated along the slanted sides, so that the two boxes join without a step.
BoxCorners PlayerBoxCorners(float h, bool upper) {
    // Four entries of two corners each: E0 = c0 c1, E1 = c2 c3, E2 = c4 c5, E3 = c6 c7.
    BoxCorners c = {{{12, 32}, {0, 0}, {0, 32}, {24, 0}, {48, 96}, {40, 64}, {8, 40}, {40, 40}}};
    if (upper) {
        // The share of the area that the upper box takes. For h = 800 it is 0.56, which puts c[2]
        // at 5.28 and c[3] at 13.44.
        const float u = kUpperHeight / h;
        c[2] = {12.0f - 12.0f * u, 0.0f};
        c[3] = {24.0f * u, 0.0f};
        c[6] = {48.0f - 40.0f * u, 0.0f};
        c[7] = {40.0f, 0.0f};
    } else {
        // The share of the area left below the upper box, less d units. For h = 800, k(0) is 0.44,
        // so c[0] is 5.28 and c[1] is 13.44, the same offsets as c[2] and c[3] of the upper box. A
        // change to one half needs the matching change in the other.
        auto k = [h](float d) { return (h - kUpperHeight - d) / h; };
        c[0] = {12.0f * k(0.0f), 0.0f};
        c[1] = {24.0f - 24.0f * k(0.0f), 0.0f};
        // Taken 24 units further along the slant: for h = 800, k(24) is 0.41 and the offset 24.4.
        c[4] = {8.0f + 40.0f * k(24.0f), 24.0f};
        c[5] = {40.0f, 12.0f};
    }
    return c;
}

GameOptionsMenu::GameOptionsMenu()
    : Menu(kGameOptionsMenu), m_upper1(kUpper1, PlayerBoxCorners(kArea1.height, true), 41, 0),
      m_upper2(kUpper2, PlayerBoxCorners(kArea2.height, true), 42, 0),
      m_firstHero(kFirstHeroArt, static_cast<Texture*>(nullptr)),
      m_secondHero(kSecondHeroArt, static_cast<Texture*>(nullptr)),
      m_lower1(kLower1, PlayerBoxCorners(kArea1.height, false), kNoText, 0),
      m_lower2(kLower2, PlayerBoxCorners(kArea2.height, false), kNoText, 0),
      m_hero(kHeroChoice, {kFirstHeroName, kSecondHeroName}), m_play(kPlay, 45),
      m_password(kPassword, 46), m_invitation(kInvitation, 47), m_secondName(kSecondName, kNoText) {
    LoadTextures(kOptionsImages);
    m_widgetIds = {kUpper1,     kUpper2, kFirstHeroArt, kSecondHeroArt, kLower1,    kLower2,
                   kHeroChoice, kPlay,   kPassword,     kInvitation,    kSecondName};
    m_focus = kPlay;
    if (TextObject* text = m_invitation.GetTextObject()) {
        text->size = 76.0f;
        // Wrapped to player 2's box, which it fills until player 2 joins.
        text->maxWidth = uint32_t(InvitationRect().width);
    }
    UpdateOptionText(0, 0);
}

uint32_t GameOptionsMenu::UpdateOptionText(uint32_t mask, uint32_t bits) {
    const uint32_t word = set_game_start_options(mask, bits);
    ShowSecondName();
    return word;
}

void GameOptionsMenu::ShowSecondName() {
    // Player 2 plays the hero player 1 does not.
    m_secondName.SetString(
        GetString((game_start_options() & START_SECOND_HERO) ? kFirstHeroName : kSecondHeroName));
}

Widget* GameOptionsMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kUpper1: return &m_upper1;
    case kUpper2: return &m_upper2;
    case kFirstHeroArt: return &m_firstHero;
    case kSecondHeroArt: return &m_secondHero;
    case kLower1: return &m_lower1;
    case kLower2: return &m_lower2;
    case kHeroChoice: return &m_hero;
    case kPlay: return &m_play;
    case kPassword: return &m_password;
    case kInvitation: return &m_invitation;
    case kSecondName: return &m_secondName;
    default: return nullptr;
    }
}

bool GameOptionsMenu::IsFocused(uint32_t widgetId) {
    // The hero choice counts as focused at any time, because left and right work it wherever
    // m_focus stands.
    return widgetId == kHeroChoice || widgetId == m_focus;
}

void GameOptionsMenu::OnEnter() {
    // From game select the hero choice stays and player 2 leaves.
    if (PreviousMenuId() == kGameSelectMenu) UpdateOptionText(START_SECOND_HERO, 0);
    m_hero.SetIndex(static_cast<int32_t>(game_start_options() & START_SECOND_HERO));
    const bool first = CurrentGame() == 0;
    m_firstHero.SetTexture(FindTexture(first ? "rulf_options" : "rulf_full"));
    m_secondHero.SetTexture(FindTexture(first ? "mirra_options" : "mirra_full"));
}

void GameOptionsMenu::Update(float dt) {
    // A second player needs a second input device.
    if (g_inputDevices.size() < 2 && (game_start_options() & START_TWO_PLAYERS) != 0)
        UpdateOptionText(START_SECOND_HERO, 0);
    // Fetched every frame, so that a language change shows at once.
    ShowSecondName();
    Menu::Update(dt);
}

void GameOptionsMenu::StartGame() {
    prepare_new_game();
    SetMenu(kGameMenu, true);
}

void GameOptionsMenu::Confirm() {
    if (m_focus == kPlay) {
        StartGame();
    } else if (m_focus == kPassword) {
        SetMenu(kGamePasswordMenu, true);
    }
}

uint32_t GameOptionsMenu::KeyAction(MenuAction action, uint32_t scanCode) const {
    if (scanCode == 0) return action;
    if (static_cast<int32_t>(scanCode) < 0) return 0;
    return KeyActionForSlot(FindKeyboardSlot(g_settings.keyboard[CurrentGame()], scanCode));
}

bool GameOptionsMenu::OnAction(MenuAction action, uint32_t scanCode, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    switch (action) {
    case kActionUp:
    case kActionDown:
        if (action == kActionUp && m_focus == kPassword) m_focus = kPlay;
        if (action == kActionDown && m_focus == kPlay) m_focus = kPassword;
        SetSelectBackHints(false);
        return true;
    case kActionLeft:
    case kActionRight: {
        const int32_t before = m_hero.index;
        m_hero.Step(action == kActionLeft ? kArrowsLeft : kArrowsRight);
        if (m_hero.index != before)
            UpdateOptionText(START_TWO_PLAYERS,
                             static_cast<uint32_t>(m_hero.index) & START_SECOND_HERO);
        return true;
    }
    case kActionConfirm: Confirm(); return true;
    case kActionBack: SetMenu(kGameSelectMenu, true); return true;
    default: break;
    }
    // Player 2 joins with one of its directions, face buttons or Select, or with any input of a
    // controller that is not player 1's.
    const uint32_t key = KeyAction(action, scanCode);
    const KeyActionButton button = DecodeKeyAction(key);
    const bool secondPlayerKey =
        key >= 1 && key <= 24 && button.pad == 1 &&
        (button.action <= JOYPAD_L_FIRST_GAME || button.action == JOYPAD_SELECT);
    if (secondPlayerKey || key == kActionOtherPad) {
        UpdateOptionText(START_SECOND_HERO, START_TWO_PLAYERS);
        return true;
    }
    return handled;
}

bool GameOptionsMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    static const std::vector<uint32_t> s_targets = {kHeroChoice, kPlay,   kPassword, kUpper1,
                                                    kLower1,     kUpper2, kLower2};
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, s_targets, point, part);
    switch (hit) {
    case kNoWidget: SetMenu(kGameSelectMenu, true); break;
    case kHeroChoice: {
        const int32_t before = m_hero.index;
        m_hero.Step(part);
        if (m_hero.index != before)
            UpdateOptionText(START_TWO_PLAYERS,
                             static_cast<uint32_t>(m_hero.index) & START_SECOND_HERO);
        break;
    }
    case kUpper2:
    case kLower2: UpdateOptionText(START_SECOND_HERO, START_TWO_PLAYERS); break;
    case kPlay:
    case kPassword:
        if (hit != m_focus) {
            m_focus = hit;
        } else {
            Confirm();
        }
        break;
    default: break;
    }
    return true;
}

Rect GameOptionsMenu::InvitationRect() {
    return InsetRect(m_upper2.GetContentRect(UpperBand(kArea2)), kInvitationMargin, 0.0f);
}

Rect GameOptionsMenu::Moved(Rect r, MenuId context, float side) const {
    if (context == kGameSelectMenu) r.y += OffCanvasRise();
    // Player 1's side leaves to the left and player 2's to the right. Contexts not named here keep
    // the resting place.
    if (context == kGamePasswordMenu || context == kGameMenu) r.x += OffCanvasShift() * side;
    return r;
}

void GameOptionsMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const bool joined = (game_start_options() & START_TWO_PLAYERS) != 0;
    const bool swapped = (game_start_options() & START_SECOND_HERO) != 0;
    const MenuId context = layout.context;
    Rect& r = layout.rect;
    switch (widgetId) {
    case kUpper1: r = Moved(UpperBand(kArea1), context, -1.0f); break;
    case kUpper2:
        r = Moved(UpperBand(kArea2), context, 1.0f);
        if (!joined) layout.lightness = kDimmed;
        break;
    case kFirstHeroArt:
    case kSecondHeroArt: {
        // Each hero stands in the box of the player who plays it.
        const bool inFirst = (widgetId == kFirstHeroArt) != swapped;
        const Rect box = Moved(UpperBand(inFirst ? kArea1 : kArea2), context, inFirst ? -1 : 1);
        Texture* art = (widgetId == kFirstHeroArt ? m_firstHero : m_secondHero).GetTexture();
        const float w = art ? static_cast<float>(art->Width()) : 0.0f;
        const float h = art ? static_cast<float>(art->Height()) : 0.0f;
        r = {box.x + (box.width - w) / 2.0f, box.y, w, h};
        // Player 2's box holds the invitation instead until player 2 joins.
        if (!inFirst && !joined) layout.opacity = 0.0f;
        break;
    }
    case kLower1: r = Moved(LowerBand(kArea1), context, -1.0f); break;
    case kLower2:
        r = Moved(LowerBand(kArea2), context, 1.0f);
        if (!joined) layout.lightness = kDimmed;
        break;
    case kHeroChoice:
        r = Moved({kArea1.x + 96.0f, kArea1.y + 240.0f, kArea1.width - 192.0f, 96.0f}, context,
                  -1.0f);
        break;
    case kPlay:
    case kPassword: {
        const float y = kArea1.y + (widgetId == kPlay ? 144.0f : 48.0f);
        // Centred in the area, no wider than the lower box holds.
        const Rect inside = m_lower1.GetContentRect(LowerBand(kArea1));
        r = {inside.x, y, inside.width, 96.0f};
        (widgetId == kPlay ? m_play : m_password).PlaceText(r, IsFocused(widgetId));
        r = Moved(r, context, -1.0f);
        break;
    }
    case kInvitation:
        r = Moved(InvitationRect(), context, 1.0f);
        if (joined) layout.opacity = 0.0f;
        break;
    case kSecondName:
        r = Moved({kArea2.x + 96.0f, kArea2.y + 48.0f, kArea2.width - 192.0f, 84.0f}, context,
                  1.0f);
        if (!joined) layout.lightness = kDimmed;
        break;
    default: break;
    }
}
