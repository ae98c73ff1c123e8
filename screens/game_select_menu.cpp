#include "screens/game_select_menu.h"

#include <algorithm>
#include <iterator>

#include "audio/audio.h"

namespace {

constexpr uint32_t kFirstWidget = 8;
constexpr uint32_t kLastWidget = 23;
constexpr uint32_t kLogo[2] = {8, 11};
constexpr uint32_t kArt[2] = {9, 12};
constexpr uint32_t kArrow[2] = {10, 13};
constexpr uint32_t kContinue[2] = {14, 19};
constexpr uint32_t kPlay[2] = {15, 20};
constexpr uint32_t kButtonRows = 5;
constexpr float kButtonHeight = 96.0f;

const ImageDef kImages[] = {
    {225, "images\\%s.png", "quovels_logo"},
    {225, "images\\%s.png", "tovik_logo"},
    {97, "images\\%s.png", "quovels_select"},
    {97, "images\\%s.png", "tovik_select"},
    {225, "images\\%s.png", "guns"},
    {225, "images\\%s.png", "rulf"},
    {225, "images\\%s.png", "mirra"},
    {225, "images\\%s.png", "rulf_mirra"},
    {225, "images\\%s.png", "mirra_rulf"},
    {225, "images\\%s.png", "rulf_head"},
    {225, "images\\%s.png", "mirra_head"},
    {225, "images\\%s.png", "rulf_mirra_head"},
    {225, "images\\%s.png", "rulf_mirra_head2"},
};

// The button labels of each column from the top, and the screens they open.
constexpr uint32_t kLabels[kButtonRows] = {16, 18, 22, 20, 35};
// Indexed by RowOf(id) - 1 in the order of kLabels: id 22 is row 4 and opens kOptionsMenu.
constexpr MenuId kTargets[kButtonRows] = {kGameMenu, kGameOptionsMenu, kMuseumMenu, kOptionsMenu,
                                          kQuitMenu};

// Up and down walk this sequence; a column ends at kNoWidget.
constexpr uint32_t kFocusWalk[] = {
    kNoWidget,        kContinue[0],     kContinue[0] + 1, kContinue[0] + 2, kContinue[0] + 3,
    kContinue[0] + 4, kNoWidget,        kContinue[1],     kContinue[1] + 1, kContinue[1] + 2,
    kContinue[1] + 3, kContinue[1] + 4, kNoWidget};

// Clicks go to the buttons first; the logos and the art never take them.
const std::vector<uint32_t> kHitOrder = {kContinue[0],     kContinue[1],     kContinue[0] + 1,
                                         kContinue[1] + 1, kContinue[0] + 2, kContinue[1] + 2,
                                         kContinue[0] + 3, kContinue[1] + 3, kContinue[0] + 4,
                                         kContinue[1] + 4, kArrow[0],        kArrow[1]};

bool IsButton(uint32_t id) {
    return id >= kContinue[0] && id <= kLastWidget;
}

// The game whose column or page a widget belongs to.
int GameOf(uint32_t id) {
    // The second game owns two separate runs, 11 to 13 and 19 to 23; the ids between them belong
    // to the first.
    return id >= kLogo[1] && (id <= kArrow[1] || id >= kContinue[1]) ? 1 : 0;
}

// Row 1 to 5 of a button in its column.
uint32_t RowOf(uint32_t id) {
    return id - kContinue[GameOf(id)] + 1;
}

// How far the current game's widgets move, in canvas widths, when another screen is composed.
float LeavingShift(uint32_t id) {
    switch (id) {
    case kArt[0]: return -1.0f;
    case kLogo[1]: return -1.0f;
    case kArt[1]: return 1.0f;
    case kArrow[1]: return -1.0f;
    default: return GameOf(id) == 0 ? 1.0f : -1.0f;
    }
}

} // namespace

GameSelectMenu::GameSelectMenu(PageSlide& theme) : Menu(kGameSelectMenu), m_theme(theme) {
    LoadTextures(kImages);
    for (int g = 0; g < 2; ++g) {
        for (uint32_t id : {kArt[g], kLogo[g], kArrow[g]})
            m_widgetIds.push_back(id);
        for (uint32_t row = 0; row < kButtonRows; ++row)
            m_widgetIds.push_back(kContinue[g] + row);
    }
    static const char* const kLogos[2] = {"quovels_logo", "tovik_logo"};
    static const char* const kArts[2] = {"quovels_select", "tovik_select"};
    static const char* const kFonts[2] = {"quovels", "tovik"};
    static const char* const kArrowTexts[2] = {">", "<"};
    for (int g = 0; g < 2; ++g) {
        m_resumeWord[g] = g_settings.resumeWord[g];
        m_widgets[kLogo[g] - kFirstWidget] = std::make_unique<Image>(kLogo[g], kLogos[g]);
        m_widgets[kArt[g] - kFirstWidget] = std::make_unique<Image>(kArt[g], kArts[g]);
        m_widgets[kArrow[g] - kFirstWidget] =
            std::make_unique<Game_Arrow>(kArrow[g], kArrowTexts[g]);
        for (uint32_t row = 0; row < kButtonRows; ++row) {
            const uint32_t id = kContinue[g] + row;
            std::unique_ptr<Button> button;
            if (row == 0) {
                auto resume = std::make_unique<ContinueButton>(id, kLabels[row]);
                resume->SetGame(g); // its own game's heroes, also while the carousel slides
                resume->SetHeroes(Heroes(g));
                button = std::move(resume);
            } else {
                button = std::make_unique<SelectButton>(id, kLabels[row]);
            }
            button->GetTextObject()->SetFont(kFonts[g]);
            m_widgets[id - kFirstWidget] = std::move(button);
        }
    }
    m_focus = kPlay[0];
}

Widget* GameSelectMenu::GetWidget(uint32_t widgetId) {
    if (widgetId < kFirstWidget || widgetId > kLastWidget) return nullptr;
    return m_widgets[widgetId - kFirstWidget].get();
}

void GameSelectMenu::SetFooterHints(bool instant) {
    SetFooterHintKeys({7, kNoText, kNoText, kNoText}, instant);
}

bool GameSelectMenu::ContinueAvailable(int game) const {
    return m_resumeWord[game & 1] != kNoResume;
}

// The availability test has to come before the mask: the word for no resume state is all ones, and
// masked with 3 it would pass for picture 3.
int32_t GameSelectMenu::Heroes(int game) const {
    // Only the two bits the program writes into a resume word pick the picture: a stray value
    // in the settings file cannot name a picture that does not exist.
    return ContinueAvailable(game) ? int32_t(m_resumeWord[game & 1] & 3) : kNoHeroes;
}

bool GameSelectMenu::Unavailable(uint32_t widgetId) const {
    return (widgetId == kContinue[0] && !ContinueAvailable(0)) ||
           (widgetId == kContinue[1] && !ContinueAvailable(1));
}

void GameSelectMenu::OnEnter() {
    const MenuId from = PreviousMenuId();
    // Coming from the splash screen, or from no screen, the focus starts on Play; otherwise it
    // stays where it was when this screen was left.
    if (from == kSplashMenu || from == kNoMenu) {
        m_focus = kPlay[CurrentGame()];
        g_musicEnabled = true;
    }
    for (int g = 0; g < 2; ++g) {
        m_resumeWord[g] = g_settings.resumeWord[g];
        static_cast<ContinueButton*>(GetWidget(kContinue[g]))->SetHeroes(Heroes(g));
    }
    // Must follow the loop above: a focus kept on a Continue button whose game no longer has a
    // resume state moves to Play, 19 becoming 20.
    if (Unavailable(m_focus)) m_focus = kPlay[GameOf(m_focus)];
    for (uint32_t id : kArrow) {
        Tween& bounce = static_cast<Game_Arrow*>(GetWidget(id))->tween;
        bounce.looping = 1;
        bounce.pingPong = 1;
        bounce.Start(true, 3.0f);
    }
}

void GameSelectMenu::OnLeave() {
    // Stopped backwards: an arrow whose tween still read forward would flash white on its way
    // out.
    for (uint32_t id : kArrow) {
        Tween& bounce = static_cast<Game_Arrow*>(GetWidget(id))->tween;
        bounce.looping = 0;
        bounce.pingPong = 0;
        bounce.Start(false, 0.0f);
    }
}

bool GameSelectMenu::SwitchGame(int game) {
    if (MenuTransitionProgress() != 1.0f || CurrentGame() == game) return false;
    m_theme.Set(uint32_t(game), game == 0 ? kSlideLower : kSlideHigher);
    SetCurrentGame(game);
    uint32_t next = kPlay[game];
    if (IsButton(m_focus) && GameOf(m_focus) != game) {
        next = game == 1 ? m_focus + kButtonRows : m_focus - kButtonRows;
    }
    m_focus = Unavailable(next) ? kPlay[game] : next;
    return true;
}

void GameSelectMenu::Activate(uint32_t button) {
    if (!IsButton(button)) return;
    SetMenu(kTargets[RowOf(button) - 1], true);
}

bool GameSelectMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    switch (action) {
    case kActionUp:
    case kActionDown: {
        if (!IsButton(m_focus)) return false;
        // The search leaves out the first and the last entry, so at[-1] and at[1] stay inside the
        // array.
        const uint32_t* at =
            std::find(std::begin(kFocusWalk) + 1, std::end(kFocusWalk) - 1, m_focus);
        if (at == std::end(kFocusWalk) - 1) return false;
        const uint32_t next = action == kActionUp ? at[-1] : at[1];
        if (next == kNoWidget) return false; // a column end
        // Up from Play towards an unavailable Continue leaves the focus in place, yet the key
        // counts as handled.
        if (!Unavailable(next)) m_focus = next;
        return true;
    }
    case kActionLeft: return SwitchGame(0);
    case kActionRight: return SwitchGame(1);
    case kActionConfirm: Activate(m_focus); return true;
    default: return false; // back included: quitting goes through the QUIT button
    }
}

bool GameSelectMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kNoWidget) return false;
    // Hovering or releasing over a widget claims the event without acting on it.
    if (!isButtonEvent || !buttonDown) return true;
    if (hit == kArrow[0]) {
        SwitchGame(1);
    } else if (hit == kArrow[1]) {
        SwitchGame(0);
    } else if (GameOf(hit) != CurrentGame()) {
        // The other game's column is in view only while the carousel slides.
    } else if (hit == m_focus) {
        // The first click on a button moves the focus to it and the next one opens it.
        Activate(hit);
    } else if (!Unavailable(hit)) {
        m_focus = hit;
    }
    return true;
}

// Measures the first game's labels and takes the widest for both columns: with 260 for the widest
// label the result is 260 + 48 + 96 = 404.
float GameSelectMenu::MeasureColumn() {
    float width = 0.0f;
    for (uint32_t id = kContinue[0]; id < kContinue[0] + kButtonRows; ++id) {
        // Every button of the column has the gun icon: 48 for it, 96 around the label.
        const float label = GetWidget(id)->GetTextObject()->Measure(96.0f);
        width = std::max(width, label + 48.0f + 96.0f);
    }
    return width;
}

float GameSelectMenu::FirstPageShare() const {
    const float p = m_theme.tween.Progress();
    return CurrentGame() == 1 ? 1.0f - p : p;
}

Vec2 GameSelectMenu::PictureSize(uint32_t widgetId) {
    const Texture* texture = GetWidget(widgetId)->GetTexture();
    // The fallback also covers a texture that has no size yet. The widget itself must exist, as it
    // is used without a null test.
    if (texture == nullptr || !texture->HasSize()) return {128.0f, 192.0f};
    return {float(texture->Width()), float(texture->Height())};
}

Rect GameSelectMenu::PageRect(uint32_t id, float f) {
    const Renderer& geometry = CanvasGeometry();
    const float W = geometry.canvasRect.width, H = geometry.canvasRect.height;
    const Rect& safe = geometry.safeRect;
    if (IsButton(id)) {
        const float column = MeasureColumn();
        const float y = PageRect(kLogo[GameOf(id)], f).y - kButtonHeight * float(RowOf(id));
        if (GameOf(id) == 0) {
            return {PageRect(kArrow[0], f).x - column - (1.0f - f) * W, y, column, kButtonHeight};
        }
        const Rect arrow = PageRect(kArrow[1], f);
        return {arrow.x + arrow.width + W * f, y, column, kButtonHeight};
    }
    const Vec2 s = PictureSize(id);
    switch (id) {
    case kLogo[0]: return {W * f - s.x, H - s.y, s.x, s.y};
    case kLogo[1]: return {W * f, H - s.y, s.x, s.y};
    case kArt[0]: return {W * f - W / 1.1f, 0.0f, 6.0f * s.x, 6.0f * s.y};
    case kArt[1]: return {W * f + W - 3.0f * s.x, -0.6f * s.y, 2.8f * s.x, 2.8f * s.y};
    case kArrow[0]:
        return {safe.x + safe.width - s.x, (safe.y + safe.height - s.y) / 2.0f, s.x, s.y};
    case kArrow[1]: return {safe.x, (safe.y + safe.height - s.y) / 2.0f, s.x, s.y};
    default: return {};
    }
}

void GameSelectMenu::Layout(uint32_t id, WidgetLayout& layout) {
    if (GetWidget(id) == nullptr) return;
    const float f = FirstPageShare();
    const bool own = layout.context == kGameSelectMenu;
    Rect r = PageRect(id, f);
    float a = 1.0f, s = 1.0f;
    // The arrows do not slide, so they cross-fade: a share of 0.75 gives the first 0.75 and the
    // second 0.25.
    if (id == kArrow[0] || id == kArrow[1]) a = own ? (id == kArrow[0] ? f : 1.0f - f) : 0.0f;
    if (IsButton(id)) {
        const int game = GameOf(id);
        const bool focused = IsFocused(id);
        if (id == kContinue[game]) {
            static_cast<ContinueButton*>(GetWidget(id))
                ->PlaceText(r, game == 1, Heroes(game), focused);
            if (!ContinueAvailable(game)) s = 0.0f;
        } else {
            static_cast<SelectButton*>(GetWidget(id))->PlaceText(r, game == 1, focused);
        }
        // The gun icon is drawn only while this screen is current.
        if (focused && CurrentMenuId() != kGameSelectMenu) {
            // Takes a square as wide as the row is high off the icon's side, left for the first
            // game and right for the second.
            if (game == 0) r.x += r.height;
            r.width -= r.height;
        }
    }
    const float W = CanvasGeometry().canvasRect.width;
    // The other game's page needs no shift, as at rest it already lies outside the canvas.
    if (!own && GameOf(id) == CurrentGame()) r.x += W * LeavingShift(id);
    // Pages fade as they slide off the canvas.
    const float left = CanvasGeometry().canvasRect.x;
    // With 100 of 400 units of width on the canvas the opacity is scaled by 0.25; the outer max
    // turns the negative overlap of a widget wholly outside into 0.
    const float inside = std::max(0.0f, std::min(left + W, r.x + r.width) - std::max(left, r.x));
    layout.rect = r;
    layout.opacity *= (r.width > 0.0f ? inside / r.width : 0.0f) * a;
    layout.saturation *= s;
}
