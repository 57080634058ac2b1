#pragma once

// The language the user reads the command's help in.

#include <string>

namespace tallivo::cli {

enum class HelpLanguage { English, Japanese };

// Japanese when the user's language is Japanese, else English. On Windows
// that is the user's display language; elsewhere the locale the environment
// names for messages, as gettext finds it: LC_ALL, else LC_MESSAGES, else
// LANG; a locale of C or POSIX is English, and otherwise LANGUAGE, when
// set, puts its first language in front.
HelpLanguage userHelpLanguage();

// The rule above on given values (empty for a variable not set), for tests
// and for platforms that have these variables.
HelpLanguage helpLanguageFrom(const std::string& language, const std::string& lcAll,
                              const std::string& lcMessages, const std::string& lang);

} // namespace tallivo::cli
