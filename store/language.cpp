/*
 * Settles which language is in effect: a choice from 0 to 4 wins, else the command-line option,
 * else the system locale. The detected result is kept in a global, so later calls reuse it.
 * Setting a language also records it in the settings.
 */
#include "platform/platform.h"
#include "store/store.h"

int g_chosenLanguage = -1;
int g_detectedLanguage = -1;

const char* LanguageName(int language) {
    static const char* const kNames[6] = {"System",  "English", "French",
                                          "Italian", "German",  "Spanish"};
    // The table starts at id -1, so id 3 reads kNames[4], "German".
    if (language < -1 || language > 4) return "???";
    return kNames[language + 1];
}

int LanguageFromLocaleName(const std::string& name) {
    const std::string code = name.substr(0, 2);
    // Only a whole language code counts: "de", "de_AT", "de.UTF-8", not "dev".
    if (name.size() > 2 && name[2] != '_' && name[2] != '.' && name[2] != '@' && name[2] != '-') {
        return 0;
    }
    if (code == "de") return 3;
    if (code == "es") return 4;
    if (code == "fr") return 1;
    if (code == "it") return 2;
    return 0;
}

int GetLanguage() {
    if (g_chosenLanguage >= 0 && g_chosenLanguage <= 4) return g_chosenLanguage;
    if (g_detectedLanguage != -1) return g_detectedLanguage;
    if (g_commandLineLanguage != -1) {
        g_detectedLanguage = g_commandLineLanguage;
    } else {
        g_detectedLanguage = LanguageFromLocaleName(GetSystemLanguageName());
    }
    return g_detectedLanguage;
}

void SetLanguage(int language) {
    // An unknown id becomes -1, which sends GetLanguage back to detection.
    if (language < -1 || language > 4) language = -1;
    g_chosenLanguage = language;
    DebugLog("Language set to '%s'.", LanguageName(language));
    g_settings.language = language;
}
