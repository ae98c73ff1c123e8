/*
 * Computes panel positions and travel distances from the current canvas geometry on each call,
 * keeping no copy of it.
 */
#include "screens/panel_layout.h"

Rect CentredInSafeArea(float width, float height) {
    const Rect& safe = CanvasGeometry().safeRect;
    // A panel larger than the area gets a negative margin and overhangs both sides equally.
    return {safe.x + (safe.width - width) / 2.0f, safe.y + (safe.height - height) / 2.0f, width,
            height};
}

float OffViewHeight() {
    const Renderer& geometry = CanvasGeometry();
    return geometry.outerRect.y + geometry.outerRect.height - geometry.canvasRect.y;
}

float OffViewWidth() {
    const Renderer& geometry = CanvasGeometry();
    return geometry.outerRect.x + geometry.outerRect.width - geometry.canvasRect.x;
}
