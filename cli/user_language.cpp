/*
 * Chooses Japanese or English help. On Windows the display language alone decides; elsewhere four
 * environment variables are read and passed to a function that works only on the strings it is
 * given.
 */
#include "cli/user_language.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tallivo::cli {
namespace {

// "jam" is refused because its third character is no separator; comparing the prefix and size
// first keeps locale[2] in range.
bool isJapanese(std::string_view locale)
{
    // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP@...".
    return locale.substr(0, 2) == "ja" &&
           (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

#ifndef _WIN32
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to nothing both become empty, so the fallbacks treat them
    // alike.
    return value ? std::string(value) : std::string();
}
#endif

} // namespace

HelpLanguage helpLanguageFrom(const std::string& language, const std::string& lcAll,
                              const std::string& lcMessages, const std::string& lang)
{
    const std::string& locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.compare(0, 2, "C.") == 0)
        return HelpLanguage::English;
    // Without a colon, find gives npos and the whole text is kept. "ja:en" gives "ja"; ":en" gives
    // nothing, so the locale decides.
    const std::string_view first = std::string_view(language).substr(0, language.find(':'));
    return isJapanese(first.empty() ? std::string_view(locale) : first) ? HelpLanguage::Japanese
                                                                        : HelpLanguage::English;
}

HelpLanguage userHelpLanguage()
{
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? HelpLanguage::Japanese
                                                                      : HelpLanguage::English;
#else
    return helpLanguageFrom(variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"),
                            variable("LANG"));
#endif
}

} // namespace tallivo::cli
