/*
 * Runs one emulated game at a time and keeps a frozen state per game for Continue.
 * LoadResumeStates first drops oversized blobs and brings the resume words into line with what is
 * left. On entry, the previous screen decides whether the emulation is initialised and thawed,
 * only initialised, or simply goes on after a pause. States and start values pass through globals
 * such as g_resumeBlobs, g_settings and level_entered, so they have to be set before the switch to
 * this screen.
 */
#include "screens/game_menu.h"

#include "audio/audio.h"
#include "platform/platform.h"

GameMenu* g_gameMenu = nullptr;

namespace {

// Filled by every emulated frame.
constexpr ImageDef kGameImages[] = {{96, nullptr, "game"}};

} // namespace

GameMenu::GameMenu() : Menu(kGameMenu) {
    LoadTextures(kGameImages);
    m_widgetIds = {kGameWidgetId};
    LoadResumeStates();
    g_gameMenu = this;
}

GameMenu::~GameMenu() {
    // Another instance may have registered itself in the meantime; its pointer must survive the
    // end of this one.
    if (g_gameMenu == this) g_gameMenu = nullptr;
}

void GameMenu::LoadResumeStates() {
    for (GameIndex game = 0; game < GAME_COUNT; ++game) {
        std::vector<uint8_t>& state = g_resumeBlobs[game];
        if (state.size() > kResumeStateCapacity) {
            DebugLog("Resume state of '%s' refused: %zu bytes, more than %u.", GameTitle(game),
                     state.size(), kResumeStateCapacity);
            state.clear();
        }
        // Room for the state that the pause screen freezes later.
        state.reserve(kResumeStateCapacity);
        // Tested after the size check, so a blob refused above loses its resume word too.
        // 0xFFFFFFFF marks a game that has no state.
        if (state.empty() && g_settings.resumeWord[game] != 0xFFFFFFFFu) {
            // Continue needs a state to thaw.
            DebugLog("No resume state for '%s': Continue is not offered.", GameTitle(game));
            g_settings.resumeWord[game] = 0xFFFFFFFFu;
        }
    }
}

void GameMenu::SaveResumeState(GameIndex game) {
    if (game >= GAME_COUNT) return;
    // The word and the level-entered byte are written only after a successful freeze, so they keep
    // matching the blob.
    if (!emulation_freeze(g_resumeBlobs[game])) {
        DebugLog("The game could not be frozen; the resume state of '%s' is kept.",
                 GameTitle(game));
        return;
    }
    const GameRamMap& map = game_ram_maps[game];
    uint32_t word = 0;
    // Only the low byte of each RAM word counts: a hero byte of 0 with a players byte of 1 gives
    // the word 2.
    if ((peek_word(map.address[RAM_HERO_P1]) & 0xFF) != 0) word |= 1;
    if ((peek_word(map.address[RAM_PLAYERS]) & 0xFF) != 0) word |= 2;
    g_settings.resumeWord[game] = word;
    g_settings.levelEntered[game] = level_entered;
}

void GameMenu::OnEnter() {
    g_musicEnabled = false;
    const GameIndex game = static_cast<GameIndex>(CurrentGame());
    switch (PreviousMenuId()) {
    case kGameSelectMenu: {
        // Continue: the saved game, with the players of the last game started in this run.
        resume_allowed = 1;
        level_entered = g_settings.levelEntered[game];
        (void)emulation_init(game_identifier(game));
        // The state is thawed over a machine already initialised for this game. A failure is
        // logged and the entry goes on.
        const std::vector<uint8_t>& state = g_resumeBlobs[game];
        if (!emulation_thaw(state.data(), state.size()))
            DebugLog("The resume state of '%s' could not be thawed.", GameTitle(game));
        emulation_clear_joypads();
        break;
    }
    case kGameOptionsMenu:
    case kGamePasswordMenu:
        // A new game with the start parameters those screens set.
        (void)emulation_init(game_identifier(game));
        emulation_clear_joypads();
        break;
    // The paused game goes on where it stopped, so it is neither initialised nor thawed again.
    case kPauseMenu: emulation_clear_joypads(); break;
    default: break;
    }
}

void GameMenu::OnLeave() {
    g_musicEnabled = true;
    emulation_set_audible(false);
}

bool GameMenu::OnAction(MenuAction action, uint32_t, bool pressed, bool handled) {
    if (!handled && pressed && action == kActionBack) SetMenu(kPauseMenu, true);
    // Nothing typed in game reaches the background screen.
    return true;
}

bool GameMenu::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    if (!handled && isButtonEvent && buttonDown) {
        uint32_t part = 0;
        // A press on the picture itself does nothing; one beside it pauses the game.
        if (HitTestWidgets(this, m_widgetIds, point, part) == kNoWidget) SetMenu(kPauseMenu, true);
    }
    return true;
}

void GameMenu::Layout(uint32_t widgetId, WidgetLayout& layout) {
    if (widgetId != kGameWidgetId) return;
    layout.rect = CanvasGeometry().pictureRect;
    switch (layout.context) {
    case kGameSelectMenu:
    case kGameOptionsMenu:
    case kGamePasswordMenu:
    case kSettingsMenu: layout.opacity = 0.0f; break;
    // Unlike the screens above, pause leaves the picture visible and only takes its colour away.
    case kPauseMenu: layout.saturation = 0.0f; break;
    default: break;
    }
}

Widget* GameMenu::GetWidget(uint32_t widgetId) {
    return widgetId == kGameWidgetId ? &m_picture : nullptr;
}

void GameMenu::SetFooterHints(bool instant) {
    SetFooterHintKeys({kNoText, kNoText, kNoText, kNoText}, instant);
}
