#include <string>

#include "store/store.h"
#include "store/usage.h"

bool g_fullscreenOption = false;
bool g_windowedOption = false;
// -1 means that no language was given.
int g_commandLineLanguage = -1;

// ASCII only: a locale-aware lower-casing would turn "I" into a dotless i in Turkish.
static std::string AsciiLower(const char* text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Null and unknown arguments are skipped. The two screen flags are independent and can both end up
// set; of several languages the last one wins.
int ParseCommandLine(int count, const char* const* arguments) {
    // The position is the language index: "-language=german" stores 3.
    static const char* const kLanguageOptions[5] = {
        "-language=english", "-language=french",  "-language=italian",
        "-language=german",  "-language=spanish",
    };
    for (int i = 0; i < count; ++i) {
        if (arguments[i] == nullptr) continue;
        const std::string option = AsciiLower(arguments[i]);
        if (option == "-fullscreen") {
            g_fullscreenOption = true;
        } else if (option == "-windowed") {
            g_windowedOption = true;
        } else {
            for (int language = 0; language < 5; ++language) {
                if (option == kLanguageOptions[language]) g_commandLineLanguage = language;
            }
        }
    }
    return 0;
}

std::string CommandLineAnswer(int count, const char* const* arguments) {
    for (int i = 0; i < count; ++i) {
        if (arguments[i] == nullptr) continue;
        const std::string option = AsciiLower(arguments[i]);
        if (option == "--version" || option == "-v") {
            return "Harrowmoor and Duskvigil " HD_VERSION "\n";
        }
        if (option == "--help" || option == "-h") {
            ParseCommandLine(count, arguments);
            InitUserFolder();
            const bool resolved = !g_rwPath.empty() && g_rwPath.back() == '/';
            const std::string settings = resolved ? g_rwPath + "quovels.cfg" : "-";
            return FormatString(GetUsageString().c_str(), settings.c_str());
        }
    }
    return {};
}
