#pragma once

#include <string>

#include "ui/ui.h"

// A key of the password grid: a button whose label is the same in every language. Its label
// takes three quarters of the key's height, so that the labels of neighbouring keys and the
// panel's frame keep clear of it, and the focus brackets go round the whole key.
class PasswordKey final : public Button {
public:
    PasswordKey(uint32_t id, const std::string& label);
    void Draw(const WidgetLayout& layout, bool primary) override;
};
