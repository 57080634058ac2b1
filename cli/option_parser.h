#pragma once

// One option parser for every command of tallivo-cli: a table of options,
// each with its names, its value, its help in English and Japanese and what
// it does, read the way GNU tools read them and laid out for --help.

#include "cli/user_language.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::cli {

// What applying an option gives: nothing when its value took, else what is
// wrong with it.
using OptionRefusal = std::optional<std::string>;

// One option of a command, acting on the command's `Target`.
template <typename Target> struct Option {
    const char* longName;
    char shortName;        // 0 when the option has none
    const char* valueName; // nullptr for an option without a value
    const char* help;      // lines after the first are indented under it
    const char* helpJa;    // the same in Japanese
    // Nothing when the value took, else what is wrong with it.
    OptionRefusal (*apply)(Target&, std::string_view value);
    // --help and --version: once applied, the rest of the line is not read.
    bool endsCommand = false;
};

// Where an option's help starts in --help.
inline constexpr std::size_t kHelpColumn = 26;

// The options' part of --help. The help starts in kHelpColumn, on a line of
// its own under a name too long for it; names are ASCII, so bytes are
// columns up to the help.
template <typename Target>
std::string optionHelpText(std::span<const Option<Target>> options, HelpLanguage language)
{
    std::string text;
    for (const Option<Target>& option : options) {
        std::string head = "  ";
        head += option.shortName ? std::string("-") + option.shortName + ", " : "    ";
        head += std::string("--") + option.longName;
        if (option.valueName)
            head += std::string("=") + option.valueName;
        if (head.size() + 2 > kHelpColumn) {
            text += head + "\n";
            head.clear();
        }
        std::string_view help = language == HelpLanguage::Japanese ? option.helpJa : option.help;
        while (!help.empty()) {
            const std::size_t end = std::min(help.find('\n'), help.size());
            head.resize(kHelpColumn, ' ');
            text += head;
            text += help.substr(0, end);
            text += '\n';
            head.clear();
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    return text;
}

// The arguments after the command's name, read against a table:
//  - "--name=value", "--name value", and any unambiguous prefix of a name;
//  - "-x", "-xvalue", "-x value", and flags bundled in one word ("-tb");
//  - "--" ends the options; "-" and words not starting with '-' are
//    operands, handed to `operand` with whether the options have ended;
//  - an option that ends the command stops the reading.
// Nothing when every argument took, else the message for the user.
template <typename Target, typename Operand>
std::optional<std::string> parseOptions(std::span<const Option<Target>> options,
                                        const std::vector<std::string>& arguments, Target& target,
                                        Operand operand)
{
    using Entry = Option<Target>;
    auto quoted = [](std::string_view text) { return "'" + std::string(text) + "'"; };
    auto findLong = [&](std::string_view name, bool& ambiguous) -> const Entry* {
        ambiguous = false;
        const Entry* found = nullptr;
        for (const Entry& option : options) {
            const std::string_view full = option.longName;
            if (full == name)
                return &option;
            if (full.substr(0, name.size()) == name) {
                ambiguous = found != nullptr;
                found = &option;
            }
        }
        return ambiguous ? nullptr : found;
    };
    auto findShort = [&](char name) -> const Entry* {
        for (const Entry& option : options) {
            if (option.shortName == name)
                return &option;
        }
        return nullptr;
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            operand(argument, optionsEnded);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        if (argument.compare(0, 2, "--") == 0) {
            const std::size_t equals = argument.find('=');
            const std::string_view name = std::string_view(argument).substr(2, equals - 2);
            bool ambiguous = false;
            const Entry* option = findLong(name, ambiguous);
            if (!option)
                return (ambiguous ? "ambiguous option " : "unknown option ") +
                       quoted(argument.substr(0, equals));
            std::string_view value;
            if (option->valueName) {
                if (equals != std::string::npos)
                    value = std::string_view(argument).substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return "missing value for " + quoted(argument);
            } else if (equals != std::string::npos) {
                return "option " + quoted(std::string("--") + option->longName) + " takes no value";
            }
            if (std::optional<std::string> error = option->apply(target, value))
                return error;
            if (option->endsCommand)
                return std::nullopt;
            continue;
        }

        // Short options, perhaps several in one word; a value is the rest of
        // the word or the next argument.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const Entry* option = findShort(argument[at]);
            if (!option)
                return "unknown option " + quoted(std::string("-") + argument[at]);
            std::string_view value;
            if (option->valueName) {
                if (at + 1 < argument.size())
                    value = std::string_view(argument).substr(at + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return "missing value for " + quoted(std::string("-") + argument[at]);
                at = argument.size();
            }
            if (std::optional<std::string> error = option->apply(target, value))
                return error;
            if (option->endsCommand)
                return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace tallivo::cli
