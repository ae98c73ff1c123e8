#pragma once

#include <memory>

#include "ui/ui.h"

// A screen without widgets for slots whose real screen is not built: back or a press goes back
// to game select.
std::unique_ptr<Menu> MakePlaceholderMenu(MenuId id);
