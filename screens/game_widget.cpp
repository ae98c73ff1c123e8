#include <algorithm>

#include "game/game.h"
#include "screens/game_widget.h"

namespace {

constexpr double kEmulatedFrame = 1.0 / 60.0;

} // namespace

void GameWidget::Update(float dt) {
    // The console runs, and is heard, only while the in-game screen is current and settled: time
    // spent in a transition or on another screen is never caught up.
    const bool settled = CurrentMenuId() == kGameMenu && MenuTransitionProgress() == 1.0f;
    emulation_set_audible(settled);
    if (!settled) return;
    emulation_time_accumulator += static_cast<double>(dt);
    const float half = dt / 2.0f;
    // Emulated time stays within half a display frame of the time on screen.
    while (static_cast<double>(half) + emulation_time_accumulator >= emulation_next_frame_time) {
        emulation_run_frame();
        emulation_next_frame_time += kEmulatedFrame;
    }
    if (level_start_params.player_count != 1) return;
    const uint32_t watched = game_ram_maps[CurrentGame()].address[RAM_WATCHED];
    if (peek_word(watched) != 0) epic_fail_candidate = 0;
    const uint32_t score = read_score();
    if (score >= 10000) Achieve(14, 0xFFFFFFFFu);
    if (score >= 50000) Achieve(15, 0xFFFFFFFFu);
    if (score >= 250000) Achieve(16, 0xFFFFFFFFu);
}

void GameWidget::Draw(const WidgetLayout& layout, bool) {
    if (g_renderer == nullptr) return;
    Texture* picture = FindTexture("game");
    if (picture == nullptr || !picture->HasSize()) return;
    Shader* program = g_renderer->UseShader("image");
    if (program == nullptr) return;
    program->SetQuadMatrix(layout.rect);
    program->SetFloat("f_opacity", std::clamp(layout.opacity, 0.0f, 1.0f));
    program->SetFloat("f_saturation", layout.saturation);
    // Other pictures may have left the program darkened.
    program->SetFloat("f_lightness", 1.0f);
    program->SetVec4("f_color", 1.0f, 1.0f, 1.0f, 1.0f);
    program->SetTexture(picture, {0.0f, 0.0f, static_cast<float>(picture->Width()),
                                  static_cast<float>(picture->Height())});
    g_renderer->Draw();
    program->ClearTexture();
    g_renderer->ResetShader();
}
