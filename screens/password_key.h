#pragma once

#include <string>

#include "ui/ui.h"

// A key of the password grid: a button whose label is the same in every language.
class PasswordKey final : public Button {
public:
    PasswordKey(uint32_t id, const std::string& label);
};
