#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallivo::cli {

// Where an option's help starts in --help.
inline constexpr std::size_t kHelpColumn = 26;

// The options' part of --help, from a table whose rows have a longName, a
// shortName (0 for none), a valueName (nullptr for an option without a value)
// and a help text whose lines after the first are indented under it. The
// help starts in `helpColumn`, on a line of its own under a name too long
// for it; the names are ASCII, so bytes are columns.
template <typename Options>
std::string optionHelpText(const Options& options, std::size_t helpColumn = kHelpColumn)
{
    std::string text;
    for (const auto& option : options) {
        std::string head = "  ";
        head += option.shortName ? std::string("-") + option.shortName + ", " : "    ";
        head += std::string("--") + option.longName;
        if (option.valueName)
            head += std::string("=") + option.valueName;
        if (head.size() + 2 > helpColumn) {
            text += head + "\n";
            head.clear();
        }
        std::string_view help = option.help;
        while (!help.empty()) {
            const std::size_t end = std::min(help.find('\n'), help.size());
            head.resize(helpColumn, ' ');
            text += head;
            text += help.substr(0, end);
            text += '\n';
            head.clear();
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    return text;
}

} // namespace tallivo::cli
