#pragma once

#include <memory>

#include "ui/ui.h"

// A screen without widgets for slots whose real screen is not built: the background stand-in
// consumes every action, the splash stand-in goes to game select on any press, the others go
// back to game select.
std::unique_ptr<Menu> MakePlaceholderMenu(MenuId id);
