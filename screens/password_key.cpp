#include "screens/password_key.h"

PasswordKey::PasswordKey(uint32_t id, const std::string& label) : Button(id, kNoText) {
    m_label = label;
    m_textObject.SetText(m_label);
}

void PasswordKey::Draw(const WidgetLayout& layout, bool) {
    const Rect& R = layout.rect;
    const bool focused = IsWidgetFocused(id);
    if (focused && decorated) DrawBrackets(R, layout);
    DrawLabel(InsetRect(R, 0.0f, R.height / 8.0f), focused, layout);
}
