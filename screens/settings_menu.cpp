#include "screens/settings_menu.h"

#include "audio/audio.h"

namespace {

constexpr uint32_t kFrame = 34, kVolumeTitle = 35, kVolumeRow = 36, kBar = 37, kScreenTitle = 38,
                   kScreenRow = 39, kLanguageTitle = 40, kLanguageRow = 41;
// The highest volume index: with 0 it gives 33 positions, each 1/32 of full volume apart.
constexpr int32_t kVolumeSteps = 32;
constexpr float kPanelWidth = 1120.0f, kPanelHeight = 672.8f, kRowWidth = 896.0f;

// The volume bar's frame: its own corners, no title.
const BoxCorners kBarCorners = {
    {{0, 24}, {0, 8}, {12, 0}, {24, 8}, {16, 32}, {24, 24}, {16, 16}, {28, 16}}};

// The rows come before the frame that encloses them, so that the frame does not take their
// presses. The bar is not listed: a press on it counts as one on the value part of the volume row.
const std::vector<uint32_t> kHitOrder = {kVolumeRow, kScreenRow, kLanguageRow, kFrame};

// The focusable rows, top to bottom.
constexpr uint32_t kRows[3] = {kVolumeRow, kScreenRow, kLanguageRow};

int RowIndex(uint32_t id) {
    for (int i = 0; i < 3; ++i) {
        if (kRows[i] == id) return i;
    }
    return -1;
}

// The row a title or the bar is placed against.
uint32_t RowOf(uint32_t id) {
    switch (id) {
    case kVolumeTitle:
    case kBar: return kVolumeRow;
    case kScreenTitle: return kScreenRow;
    case kLanguageTitle: return kLanguageRow;
    default: return id;
    }
}

} // namespace

SettingsMenu::SettingsMenu() : Menu(kSettingsMenu) {
    m_widgetIds = {kFrame,       kVolumeTitle, kVolumeRow,     kBar,
                   kScreenTitle, kScreenRow,   kLanguageTitle, kLanguageRow};
    m_frame = std::make_unique<Box>(kFrame, 24);
    m_volumeTitle = std::make_unique<Title>(kVolumeTitle, 100);
    m_volume = std::make_unique<Arrows>(kVolumeRow, kVolumeSteps, kVolumeSteps, false);
    m_bar = std::make_unique<Volume>(kBar, kNoText);
    m_bar->corners = kBarCorners;
    m_screenTitle = std::make_unique<Title>(kScreenTitle, 102);
    m_screen = std::make_unique<Arrows>(kScreenRow, std::vector<uint32_t>{104, 105});
    m_screen->wrap = 0;
    m_languageTitle = std::make_unique<Title>(kLanguageTitle, 106);
    m_language = std::make_unique<Arrows>(kLanguageRow, int32_t(kLanguageCount) - 1, 0, false);
    m_focus = kVolumeRow;
}

Widget* SettingsMenu::GetWidget(uint32_t widgetId) {
    switch (widgetId) {
    case kFrame: return m_frame.get();
    case kVolumeTitle: return m_volumeTitle.get();
    case kVolumeRow: return m_volume.get();
    case kBar: return m_bar.get();
    case kScreenTitle: return m_screenTitle.get();
    case kScreenRow: return m_screen.get();
    case kLanguageTitle: return m_languageTitle.get();
    case kLanguageRow: return m_language.get();
    default: return nullptr;
    }
}

void SettingsMenu::OnEnter() {
    m_screen->SetIndex(g_renderer != nullptr && g_renderer->IsFullScreen() ? 0 : 1);
    m_origin = PreviousMenuId();
    // Truncates to the step below: 0.5 gives 16 and 0.99 gives 31. Whole 32nds are exact in a
    // float, so a volume of index / 32 returns to its own step.
    m_volume->SetIndex(int32_t(float(kVolumeSteps) * g_masterVolume.load()));
    // Each language is named in its own language.
    m_language->literals.clear();
    // The name of language i is string 195 + i, so these strings must stand in the order of the
    // language indices.
    for (uint32_t i = 0; i < kLanguageCount; ++i)
        m_language->literals.push_back(GetString(195 + i, i));
    m_language->SetIndex(GetLanguage());
    m_changed = false;
}

void SettingsMenu::OnLeave() {
    if (m_changed) SaveSettings();
}

void SettingsMenu::SetFooterHints(bool instant) {
    if (RowIndex(m_focus) >= 0) SetBackHints(instant);
}

void SettingsMenu::BackToOrigin() {
    SetMenu(m_origin != kNoMenu ? m_origin : kOptionsMenu, true);
}

void SettingsMenu::ApplyVolume(int32_t index) {
    AudioSetMasterVolume(float(index) / float(kVolumeSteps));
    g_settings.masterVolume = VolumeSetting(g_masterVolume.load());
    m_changed = true;
}

void SettingsMenu::ApplyScreenMode(int32_t index) {
    // The shell keeps the mode in the record for the next save; a mode change alone does not
    // write the file.
    if (g_renderer != nullptr) g_renderer->SetFullScreen(index == 0);
}

void SettingsMenu::ApplyLanguage(int32_t index) {
    SetLanguage(index);
    m_changed = true;
}

// The bar is 704 wide with a margin of 32 at each end, which leaves a span of 640, or 20 units per
// step. Adding 0.5 picks the nearest step: 130 units in gives 6.5 + 0.5, so 7. A press in a margin
// returns false and leaves index untouched.
bool SettingsMenu::VolumeFromBar(float x, int32_t& index) {
    WidgetLayout bar(kSettingsMenu);
    LayoutWidget(kBar, kSettingsMenu, bar);
    const float start = bar.rect.x + 32.0f, span = bar.rect.width - 64.0f;
    if (!(span > 0.0f) || x < start || x >= start + span) return false;
    index = int32_t(float(kVolumeSteps) / span * (x - start) + 0.5f);
    return true;
}

bool SettingsMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (handled || !pressed) return handled;
    const int row = RowIndex(m_focus);
    switch (action) {
    case kActionUp:
    case kActionDown: {
        // Up from the first row gives -1 and down from the last gives 3; both are refused, so the
        // focus does not wrap.
        const int next = row < 0 ? -1 : row + (action == kActionUp ? -1 : 1);
        if (next < 0 || next > 2) return false;
        if (kRows[next] == kVolumeRow && !g_audioAvailable) return false;
        m_focus = kRows[next];
        break;
    }
    case kActionLeft:
    case kActionRight: {
        if (row < 0) return false;
        // The cast holds because each id in kRows belongs to an Arrows widget, and row >= 0 means
        // that m_focus is one of them.
        Arrows& selector = static_cast<Arrows&>(*GetWidget(m_focus));
        if (!selector.Step(action == kActionLeft ? kArrowsLeft : kArrowsRight)) return false;
        if (m_focus == kVolumeRow) ApplyVolume(selector.index);
        if (m_focus == kScreenRow) ApplyScreenMode(selector.index);
        if (m_focus == kLanguageRow) ApplyLanguage(selector.index);
        break;
    }
    case kActionBack: BackToOrigin(); return true;
    default: return false;
    }
    SetFooterHints(false);
    return true;
}

bool SettingsMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t hit = HitTestWidgets(this, kHitOrder, point, part);
    if (hit == kNoWidget) {
        BackToOrigin();
    } else if (hit == kFrame) {
        // The frame around the rows takes the press.
    } else if (hit != m_focus) {
        // The first press on an unfocused row only moves the focus; it takes a further press to
        // change the value.
        m_focus = hit;
    } else if (hit == kVolumeRow) {
        int32_t index = 0;
        // The arrows step the volume by one; a press between them falls on the bar and sets the
        // step under the pointer directly.
        if (part != kArrowsValue) {
            if (m_volume->Step(part)) ApplyVolume(m_volume->index);
        } else if (VolumeFromBar(point.x, index)) {
            m_volume->SetIndex(index);
            ApplyVolume(index);
        }
    } else if (hit == kScreenRow) {
        m_screen->Step(part);
        ApplyScreenMode(m_screen->index);
        // A held click would otherwise switch the mode back and forth.
        StopPointerRepeat();
    } else if (hit == kLanguageRow) {
        if (m_language->Step(part)) ApplyLanguage(m_language->index);
    }
    return true;
}

void SettingsMenu::Update(float dt) {
    Menu::Update(dt);
    // The mode can change outside this screen (Alt+Enter): the selector shows the real one.
    const bool fullScreen = g_renderer != nullptr && g_renderer->IsFullScreen();
    // Only the selector moves here: going through ApplyScreenMode would request a mode change
    // again.
    if (fullScreen && m_screen->index == 1) m_screen->SetIndex(0);
    if (!fullScreen && m_screen->index == 0) m_screen->SetIndex(1);
    // Without audio output the volume row cannot keep the focus; the rule holds while the screen
    // is in use, so that updates before the output has started (at start-up) leave the volume
    // row focused for the first visit.
    if (!g_audioAvailable && m_focus == kVolumeRow && CurrentMenuId() == kSettingsMenu)
        m_focus = kScreenRow;
    m_bar->SetAudio(g_audioAvailable, g_masterVolume);
}

void SettingsMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    const Rect P = CentredInSafeArea(kPanelWidth, kPanelHeight);
    const Rect& safe = CanvasGeometry().safeRect;
    const float rowX = safe.x + (safe.width - kRowWidth) / 2.0f;
    auto rowRect = [&](uint32_t row) {
        // Canvas y grows upwards, so the volume row, with the largest offset, stands on top; the
        // rows are 172.8 apart.
        const float dy = row == kVolumeRow ? 417.6f : row == kScreenRow ? 244.8f : 72.0f;
        return Rect{rowX, P.y + dy, kRowWidth, 96.0f};
    };
    Rect& r = layout.rect;
    switch (widgetId) {
    case kFrame: r = P; break;
    case kVolumeRow:
    case kScreenRow:
    case kLanguageRow: r = rowRect(widgetId); break;
    case kBar: {
        const Rect row = rowRect(kVolumeRow);
        r = Rect{row.x + 96.0f, row.y + 16.0f, 704.0f, 64.0f};
        break;
    }
    case kVolumeTitle:
    case kScreenTitle:
    case kLanguageTitle: {
        const Rect row = rowRect(RowOf(widgetId));
        r = Rect{row.x, row.y + 0.75f * 96.0f, row.width, 80.0f};
        break;
    }
    default: return;
    }
    // In the context of either screen that leads here, all widgets are raised by the same amount,
    // so the panel keeps its shape.
    if (layout.context == kOptionsMenu || layout.context == kPauseMenu) r.y += OffCanvasRise();
}
