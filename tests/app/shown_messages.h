#pragma once

// The message boxes the program shows during a test, caught instead of shown while a
// ShownMessages lives: each as "caption|text", and whether it had a parent window.

#include <string>
#include <vector>

#include "platform/window/window_testing.h"

class ShownMessages final {
public:
    ShownMessages() {
        List().clear();
        Parented().clear();
        SetMessageSinkForTest(Record);
    }
    ~ShownMessages() { SetMessageSinkForTest(nullptr); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    static std::vector<std::string>& List() {
        static std::vector<std::string> s_list;
        return s_list;
    }
    static std::vector<bool>& Parented() {
        static std::vector<bool> s_parented;
        return s_parented;
    }

private:
    static void Record(const char* caption, const char* text, SDL_Window* parent) {
        List().push_back(std::string(caption) + "|" + text);
        Parented().push_back(parent != nullptr);
    }
};
