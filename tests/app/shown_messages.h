#pragma once

// The message boxes the program shows during a test, caught instead of shown while a
// ShownMessages lives: each as "caption|text".

#include <string>
#include <vector>

#include "platform/window/window_testing.h"

class ShownMessages final {
public:
    ShownMessages() {
        List().clear();
        SetMessageSinkForTest(Record);
    }
    ~ShownMessages() { SetMessageSinkForTest(nullptr); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    static std::vector<std::string>& List() {
        static std::vector<std::string> s_list;
        return s_list;
    }

private:
    static void Record(const char* caption, const char* text) {
        List().push_back(std::string(caption) + "|" + text);
    }
};
