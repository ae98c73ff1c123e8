#include "screens/game_widget.h"

#include <algorithm>

#include "game/game.h"

void GameWidget::Draw(const WidgetLayout& layout, bool) {
    Texture* picture = game_picture();
    if (picture == nullptr) return;
    ImageLook look;
    look.opacity = std::clamp(layout.opacity, 0.0f, 1.0f);
    look.saturation = layout.saturation;
    // Other pictures may have left the program darkened.
    look.lightness = 1.0f;
    DrawImage(
        picture,
        {0.0f, 0.0f, static_cast<float>(picture->Width()), static_cast<float>(picture->Height())},
        layout.rect, look);
}

void LayoutGamePicture(WidgetLayout& layout) {
    layout.rect = CanvasGeometry().pictureRect;
    switch (layout.context) {
    case kGameSelectMenu:
    case kGameOptionsMenu:
    case kGamePasswordMenu:
    case kSettingsMenu: layout.opacity = 0.0f; break;
    case kPauseMenu: layout.saturation = 0.0f; break;
    default: break;
    }
}
