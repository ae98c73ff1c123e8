#include "platform/platform.h"
#include "store/store.h"

int chosenLanguage = -1;
int detectedLanguage = -1;

const char* LanguageName(int language) {
    static const char* const kNames[6] = {"System",  "English", "French",
                                          "Italian", "German",  "Spanish"};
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
    if (chosenLanguage >= 0 && chosenLanguage <= 4) return chosenLanguage;
    if (detectedLanguage != -1) return detectedLanguage;
    if (commandLineLanguage != -1) {
        detectedLanguage = commandLineLanguage;
    } else {
        detectedLanguage = LanguageFromLocaleName(GetSystemLanguageName());
    }
    return detectedLanguage;
}

void SetLanguage(int language) {
    if (language < -1 || language > 4) language = -1;
    chosenLanguage = language;
    DebugLog("Language set to '%s'.", LanguageName(language));
    g_settings.language = language;
}
