#include "screens/museum_menu.h"

#include <algorithm>

#include "input/input.h"

namespace {

constexpr float kPanelWidth = 1120.0f;
constexpr float kPanelHeight = 896.0f;
constexpr float kTitleBand = 115.2f; // the strip of section titles above the pictures
constexpr float kBlend = 0.25f;      // seconds of the full-screen blend and the lock-out
constexpr MenuAction kLetterX = kActionLetterA + ('X' - 'A');
constexpr MenuAction kLetterY = kActionLetterA + ('Y' - 'A');

// Section titles of each game; a game's section s is shown by widget 141 + s + its offset.
const std::vector<uint32_t> MuseumSectionKeys[2] = {{50, 51, 52, 53, 54, 55, 56},
                                                    {51, 52, 53, 54, 55, 56}};

// Footer hints (confirm, back, secondary, tertiary) of the section shown by each widget: the
// video, the gallery and the two manuals, the three kinds of animation sheet.
constexpr FooterHintKeys MuseumSectionHints[7] = {{10, 8, 9, 11},
                                                  {kNoText, 8, 9, kNoText},
                                                  {kNoText, 8, 9, kNoText},
                                                  {kNoText, 8, 9, kNoText},
                                                  {kNoText, 8, kNoText, kNoText},
                                                  {kNoText, 8, kNoText, kNoText},
                                                  {kNoText, 8, kNoText, kNoText}};

// Whether the section shown by each widget (141 to 147) may be blown up to the whole window.
constexpr bool MuseumFullScreenSections[7] = {true, true, true, true, false, false, false};

// The lists that fill the picture strips 142 to 147.
using ItemList = const std::vector<MuseumItem>& (*)(int game);
constexpr ItemList kStripLists[6] = {MuseumGalleryItems, MuseumManualItems,  MuseumManualUsItems,
                                     MuseumPlayerItems,  MuseumMonsterItems, MuseumTownsfolkItems};

} // namespace

MuseumMenu::MuseumMenu() : Menu(kMuseumMenu) {
    LoadTextures(MuseumImageDefs());
    m_panel = std::make_unique<ListBox>(kMuseumPanel, 22);
    m_selector = std::make_unique<Arrows>(kMuseumSelector, 0, 0, true);
    m_titles = std::make_unique<Columns>(kMuseumTitles, m_selector.get(), MuseumSectionKeys[0]);
    m_backdrop = std::make_unique<FillWidget>(kMuseumBackdrop, Color{0.0f, 0.0f, 0.0f, 0.0f});
    m_video = std::make_unique<Video>();
    m_hadVideo = m_video->HasVideo();
    for (uint32_t k = 0; k < m_strips.size(); ++k) {
        m_strips[k] =
            std::make_unique<Images>(kMuseumFirstStrip + k, static_cast<Texture*>(nullptr));
        m_strips[k]->slide.duration = GetKeyRepeatPeriod();
        m_strips[k]->margin = 64.0f;
    }
    for (uint32_t id = kMuseumPanel; id <= kMuseumLastWidget; ++id)
        m_widgetIds.push_back(id);
    m_focus = kMuseumSelector;
}

Widget* MuseumMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kMuseumPanel: return m_panel.get();
    case kMuseumSelector: return m_selector.get();
    case kMuseumTitles: return m_titles.get();
    case kMuseumBackdrop: return m_backdrop.get();
    case kVideoWidget: return m_video.get();
    default: break;
    }
    if (widgetId >= kMuseumFirstStrip && widgetId <= kMuseumLastWidget)
        return m_strips[widgetId - kMuseumFirstStrip].get();
    return nullptr;
}

uint32_t MuseumMenu::SectionCount() const {
    return uint32_t(MuseumSectionKeys[CurrentGame()].size());
}

Images* MuseumMenu::Strip(uint32_t section) {
    const uint32_t id = SectionWidget(section);
    if (id < kMuseumFirstStrip || id > kMuseumLastWidget) return nullptr;
    return m_strips[id - kMuseumFirstStrip].get();
}

bool MuseumMenu::AllowsFullScreen(uint32_t section) const {
    const uint32_t k = SectionWidget(section) - kVideoWidget;
    return k < 7 && MuseumFullScreenSections[k] && (k != 0 || m_video->HasVideo());
}

float MuseumMenu::FullScreenFactor() const {
    if (!m_fullScreenTween.IsFinished()) return m_fullScreenTween.Progress();
    return m_fullScreen ? 1.0f : 0.0f;
}

void MuseumMenu::SetFooterHints(bool instant) {
    const uint32_t k = SectionWidget(Section()) - kVideoWidget;
    // Without its file the video section has nothing to play or blow up: Back only.
    constexpr FooterHintKeys kNoVideoHints = {kNoText, 8, kNoText, kNoText};
    SetFooterHintKeys(k == 0 && !m_video->HasVideo() ? kNoVideoHints
                                                     : MuseumSectionHints[std::min(k, 6u)],
                      instant);
}

void MuseumMenu::OnEnter() {
    const int game = CurrentGame();
    m_offset = game == 0 ? 0 : 1;
    const int32_t last = int32_t(SectionCount()) - 1;
    m_selector = std::make_unique<Arrows>(kMuseumSelector, last, 0, true);
    m_selector->slide.duration = kBlend;
    m_titles = std::make_unique<Columns>(kMuseumTitles, m_selector.get(), MuseumSectionKeys[game]);

    m_fullScreen = false;
    m_fullScreenTween = Tween{};
    m_sectionTween = Tween{};
    m_pendingDirection = 0;

    const uint32_t section = std::min(m_remembered[game], uint32_t(last));
    m_selector->SetIndex(int32_t(section));
    m_selector->slide.Set(section, kSlideRest);

    for (uint32_t k = 0; k < m_strips.size(); ++k) {
        std::vector<ImageDesc> pages;
        for (const MuseumItem& item : kStripLists[k](game))
            pages.push_back(
                {FindTexture(item.textureId.c_str()), item.cells, item.frames, 0, 0.0f});
        m_strips[k]->SetImages(pages);
        m_strips[k]->slide.Set(0, kSlideRest);
    }
    ChangeSection(section, 0);
    SetFooterHints(false);
}

void MuseumMenu::ChangeSection(uint32_t section, uint32_t direction) {
    m_remembered[CurrentGame()] = section;
    const float p = m_sectionTween.Progress();
    m_sectionTween.Start(true, kBlend);
    if (m_pendingDirection != 0) m_sectionTween.Seek(1.0f - p);
    m_pendingDirection = direction;

    // The panel's scroll bar follows the pages of the section; the video has none.
    if (Images* strip = Strip(section)) {
        m_panel->rows = &strip->slide;
        m_panel->totalRows = uint32_t(strip->pages.size());
        m_panel->visibleRows = strip->pages.empty() ? 0 : 1;
    } else {
        m_panel->rows = &m_video->slide;
        m_panel->totalRows = 0;
        m_panel->visibleRows = 0;
    }
}

void MuseumMenu::SetFullScreen(bool on) {
    const float p = m_fullScreenTween.IsFinished() ? 1.0f : m_fullScreenTween.Progress();
    m_fullScreen = on;
    m_fullScreenTween.Start(on, kBlend);
    m_fullScreenTween.Seek(1.0f - p);
}

void MuseumMenu::StepSection(uint32_t part, MenuAction direction) {
    if (!m_selector->Step(part)) return;
    const uint32_t section = uint32_t(m_selector->index);
    if (m_fullScreen && !AllowsFullScreen(section)) SetFullScreen(false);
    ChangeSection(section, direction);
    m_video->SetPlaying(false);
    SetFooterHints(false);
}

void MuseumMenu::Leave() {
    m_video->SetPlaying(false);
    SetMenu(kGameSelectMenu, true);
}

void MuseumMenu::Update(float dt) {
    Menu::Update(dt);
    const bool locked = !m_sectionTween.IsFinished();
    m_sectionTween.Update(dt);
    if (locked && m_sectionTween.IsFinished()) m_pendingDirection = 0;
    m_fullScreenTween.Update(dt);
    // A rewind (by Stop or at the video's end) may find the file gone, or back.
    const bool hasVideo = m_video->HasVideo();
    if (hasVideo != m_hadVideo) {
        m_hadVideo = hasVideo;
        if (m_fullScreen && !AllowsFullScreen(Section())) SetFullScreen(false);
        if (CurrentMenuId() == kMuseumMenu) SetFooterHints(false);
    }
    m_video->fullScreenFactor = FullScreenFactor();
}

bool MuseumMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    const bool video = CurrentGame() == 0 && Section() == 0 && m_video->HasVideo();
    switch (action) {
    case kActionUp:
    case kActionDown: {
        Images* strip = Strip(Section());
        if (strip == nullptr) return true;
        PageSlide& slide = strip->slide;
        const uint32_t pages = uint32_t(strip->pages.size());
        if (action == kActionDown) {
            // Refused while sliding down already; a slide up is reversed.
            if (slide.direction != kSlideHigher && pages >= 2 && slide.target + 1 < pages)
                slide.Set(slide.target + 1, kSlideHigher);
        } else if (slide.direction != kSlideLower && slide.target > 0) {
            slide.Set(slide.target - 1, kSlideLower);
        }
        return true;
    }
    case kActionLeft:
    case kActionRight:
        if (m_pendingDirection != action)
            StepSection(action == kActionLeft ? kArrowsLeft : kArrowsRight, action);
        return true;
    case kActionConfirm:
        if (video) m_video->SetPlaying(!m_video->Playing());
        return true;
    case kActionSecondary:
    case kLetterX:
        if (AllowsFullScreen(Section())) SetFullScreen(!m_fullScreen);
        return true;
    case kActionTertiary:
    case kLetterY:
        if (video) m_video->Rewind();
        return true;
    case kActionBack: Leave(); return true;
    default: return handled;
    }
}

bool MuseumMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    static const std::vector<uint32_t> kHitOrder = {kMuseumPanel, kMuseumBackdrop, kMuseumSelector};
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kNoWidget) {
        Leave();
    } else if (hit == kMuseumSelector) {
        // Between the arrows nothing steps.
        const MenuAction direction = part == kArrowsLeft ? kActionLeft : kActionRight;
        if (m_pendingDirection != direction) StepSection(part, direction);
    }
    return true;
}

void MuseumMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Renderer& g = CanvasGeometry();
    const Rect& O = g.outerRect;
    const Rect& V = g.viewRect;
    Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    // Beside game select the panel waits above the canvas, so it drops in.
    if (layout.context == kGameSelectMenu) P.y += OffCanvasRise();
    const Rect C = m_panel->GetInnerRect(P);
    const float f = FullScreenFactor();
    const Rect Q = LerpRect(C, V, f);

    switch (widgetId) {
    case kMuseumPanel: layout.rect = P; return;
    case kMuseumSelector: layout.rect = Rect{P.x - 64.0f, P.y + 400.0f, 1248.0f, 96.0f}; return;
    case kMuseumTitles: layout.rect = Rect{C.x, C.y + C.height - 96.0f, C.width, 76.8f}; return;
    case kMuseumBackdrop:
        layout.rect = LerpRect(Rect{C.x, C.y, C.width, C.height - kTitleBand}, O, f);
        layout.clip = layout.outerClip;
        m_backdrop->color = Color{0.0f, 0.0f, 0.0f, f > kEpsilon ? 1.0f : 0.0f};
        return;
    default: break;
    }
    if (widgetId < kVideoWidget || widgetId > kMuseumLastWidget) return;
    const Rect R{Q.x, Q.y, Q.width, Q.height - (1.0f - f) * kTitleBand};
    layout.outerClip = R;
    layout.clip = InsetRect(R, 16.0f * (1.0f - f), 16.0f * (1.0f - f));
    layout.rect = widgetId == kVideoWidget ? layout.clip : R;
    // The section shown sits in the picture area; the ones entered and left slide through it
    // sideways, the others wait one width to the left, clipped away.
    layout.rect.x += m_selector->slide.Offset(widgetId - kVideoWidget - m_offset) * Q.width;
}

void MuseumMenu::OnShutdown() {
    m_video->Stop();
}
