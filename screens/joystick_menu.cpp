#include "screens/joystick_menu.h"

namespace {

constexpr uint32_t kFrame = 42, kImage = 43, kPages = 44, kText = 45;
constexpr float kPanelWidth = 1632.0f, kPanelHeight = 620.0f;

const ImageDef kJoystickImages[] = {
    {225, "images\\%s.png", "windows.joystick"},
    {225, "images\\%s.png", "windows.halos"},
};

// The halos, named by the button they light: the rectangle in the halo sheet and the place on
// the controller picture.
constexpr Halo kMove1{0, 0, 128, 128, 152, 260};
constexpr Halo kMove2{0, 128, 128, 128, 369, 190};
constexpr Halo kMove3{464, 0, 128, 128, 224, 178};
constexpr Halo kA{304, 0, 80, 80, 452, 264};
constexpr Halo kB{384, 80, 80, 80, 487, 308};
constexpr Halo kX{384, 0, 80, 80, 410, 301};
constexpr Halo kY{304, 80, 80, 80, 447, 340};
constexpr Halo kLeftShoulder{128, 0, 176, 96, 125, 367};
constexpr Halo kRightShoulder{128, 96, 176, 96, 390, 389};
constexpr Halo kStart{192, 192, 64, 64, 357, 305};

// The arrows lie inside the frame, so they must be tested first or the frame would take their
// clicks.
const std::vector<uint32_t> kHitOrder = {kPages, kFrame};

} // namespace

// The number of keys here is also the number of pages, which OnEnter passes on to the arrows.
const std::vector<int32_t>& JoystickMenu::PageTexts(int game) {
    static const std::vector<int32_t> s_texts[2] = {
        {110, 111, 112, 113, 114, 115, 116},
        {138, 139, 140, 141, 142, 143, 144, 145, 146},
    };
    return s_texts[game == 1 ? 1 : 0];
}

// Runs parallel to PageTexts: entry n lights the buttons that text n speaks of, so both lists need
// the same length and order, 7 and 9 entries.
const std::vector<std::vector<Halo>>& JoystickMenu::PageHalos(int game) {
    static const std::vector<std::vector<Halo>> s_halos[2] = {
        {{kMove1, kMove2, kMove3},
         {kA},
         {kB},
         {kX},
         {kY},
         {kLeftShoulder, kRightShoulder},
         {kStart}},
        {{kMove1, kMove2, kMove3},
         {kMove1, kMove2, kMove3, kA},
         {kA},
         {kB},
         {kX},
         {kY},
         {kLeftShoulder},
         {kRightShoulder},
         {kStart}},
    };
    return s_halos[game == 1 ? 1 : 0];
}

// The first game's halos get a light green tint, the second's stay white.
Color JoystickMenu::HaloTint(int game) {
    return game == 1 ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.5f, 1.0f, 0.5f, 1.0f};
}

JoystickMenu::JoystickMenu() : Menu(kJoystickMenu) {
    LoadTextures(kJoystickImages);
    m_picture = FindTexture("windows.joystick");
    m_haloSheet = FindTexture("windows.halos");
    m_widgetIds = {kFrame, kImage, kPages, kText};
    m_frame = std::make_unique<Box>(kFrame, 26);
    m_pages = std::make_unique<Arrows>(kPages, 6, 0, true);
    m_image = std::make_unique<Joystick_Image>(kImage, m_picture, m_haloSheet, m_pages.get());
    m_text = std::make_unique<Joystick_Text>(kText, m_pages.get());
    m_focus = kPages;
}

Widget* JoystickMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kFrame: return m_frame.get();
    case kImage: return m_image.get();
    case kPages: return m_pages.get();
    case kText: return m_text.get();
    default: return nullptr;
    }
}

void JoystickMenu::OnEnter() {
    const int game = CurrentGame();
    m_text->SetItems(PageTexts(game));
    m_image->haloColor = HaloTint(game);
    m_image->halos = PageHalos(game);
    // Back on the first page without a slide.
    PageSlide& slide = m_pages->slide;
    slide.duration = 0.25f;
    slide.current = slide.target = 0;
    slide.direction = kSlideRest;
    // Started and at once moved to its end, so the slide reads as finished instead of running for
    // 0.25 s.
    slide.tween.Start(true, slide.duration);
    slide.tween.Seek(1.0f);
    // Takes the last page's index, not the number of pages: seven texts give 6, as in the
    // constructor.
    m_pages->SetCount(int32_t(PageTexts(game).size()) - 1);
    m_pages->SetIndex(0);
}

bool JoystickMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    // The comparison relies on the order of the enum: actions before kActionLeft pass through
    // unclaimed.
    if (handled || !pressed || action < kActionLeft) return handled;
    switch (action) {
    case kActionLeft:
    case kActionRight:
        m_pages->Step(action == kActionLeft ? kArrowsLeft : kArrowsRight);
        SetFooterHints(false);
        return true;
    case kActionBack: SetMenu(kOptionsMenu, true); return true;
    default: return false;
    }
}

bool JoystickMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kPages) {
        m_pages->Step(part);
    } else if (hit == kNoWidget) {
        // A click outside the panel works like Back, while one on the frame beside the arrows is
        // claimed and does nothing.
        SetMenu(kOptionsMenu, true);
    }
    return true;
}

void JoystickMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    Rect& r = layout.rect;
    switch (widgetId) {
    case kFrame: r = P; break;
    case kImage: {
        const float tw = m_picture != nullptr ? float(m_picture->Width()) : 0.0f;
        const float th = m_picture != nullptr ? float(m_picture->Height()) : 0.0f;
        // Centres the picture in the left 45 percent of the panel, 734.4 units: a picture 600 wide
        // starts 67.2 from the edge. A missing texture gives an empty rectangle.
        r = Rect{P.x + (0.45f * kPanelWidth - tw) / 2.0f, P.y, tw, th};
        break;
    }
    case kPages:
        r = Rect{P.x + 0.415f * kPanelWidth, P.y + 0.45f * (kPanelHeight - 96.0f),
                 0.55f * kPanelWidth, 96.0f};
        break;
    case kText:
        // Lies within the span of the arrows, 64 units in from both of its ends.
        r = Rect{P.x + 0.415f * kPanelWidth + 64.0f, P.y + 48.0f, 0.55f * kPanelWidth - 128.0f,
                 kPanelHeight - 144.0f};
        // The sliding texts are cut at the widget's edges.
        layout.clip = r;
        layout.outerClip = r;
        break;
    default: return;
    }
    if (layout.context == kOptionsMenu) r.y += OffCanvasRise();
}
