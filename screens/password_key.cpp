/*
 * Gives Button no text key and writes the fixed label into the text object itself.
 */
#include "screens/password_key.h"

PasswordKey::PasswordKey(uint32_t id, const std::string& label) : Button(id, kNoText) {
    m_label = label;
    m_textObject.SetText(m_label);
}
