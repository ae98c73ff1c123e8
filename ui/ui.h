#pragma once

// UI framework, the one header other folders include:
//  - tween.h   tweens, page slides and the two screen fades;
//  - widget.h  the Widget base, the layout record, colours and the shared drawing helpers;
//  - menu.h    the Menu base and the menu manager with its fixed screen table;
// and the widget library, one header per family of widgets.

#include "ui/menu.h"
#include "ui/tween.h"
#include "ui/widget.h"

#include "ui/achievements_list.h"
#include "ui/arrows.h"
#include "ui/background.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/columns.h"
#include "ui/fill_widget.h"
#include "ui/footer.h"
#include "ui/gradient_widget.h"
#include "ui/image.h"
#include "ui/joystick_image.h"
#include "ui/joystick_text.h"
#include "ui/rectangle_widget.h"
#include "ui/text.h"
