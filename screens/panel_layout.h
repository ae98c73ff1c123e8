#pragma once

#include "ui/ui.h"

// Where the screens' panels go: centred in the safe area, and how far one moves to be out of
// view during a transition.

Rect CentredInSafeArea(float width, float height);
// From the canvas to above the outer rectangle: a panel moved up by this is out of view above,
// one moved down by it out of view below.
float OffViewHeight();
// The same sideways: from the canvas to beyond the outer rectangle's right edge.
float OffViewWidth();
