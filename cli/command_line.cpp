#include "command_line.h"

#include "version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace tallivo::cli {
namespace {

using batch::Encoding;
using batch::Header;

// What applying an option gives: nothing when it took, else the message for a
// wrong value. --help and --version end the command with their text instead.
struct Applied {
    std::string error;
    std::optional<std::string> finalOutput;
};

using Apply = Applied (*)(CommandLine&, std::string_view value);

struct OptionSpec {
    const char* longName;
    char shortName;        // 0 when the option has none
    const char* valueName; // nullptr for an option without a value
    const char* help;      // lines after the first are indented under it
    Apply apply;
};

template <typename T> struct Named {
    std::string_view name;
    T value;
};

constexpr std::array<Named<Format>, 3> kFormats{{
    {"text", Format::Text},
    {"csv", Format::Csv},
    {"json", Format::Json},
}};

constexpr std::array<Named<Encoding>, 9> kEncodings{{
    {"auto", Encoding::Auto},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"UTF-8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},
    {"CP932", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},
    {"Shift_JIS", Encoding::Cp932},
    {"sjis", Encoding::Cp932},
}};

constexpr std::array<Named<Header>, 3> kHeaderChoices{{
    {"auto", Header::Auto},
    {"yes", Header::Yes},
    {"no", Header::No},
}};

template <typename T, std::size_t N>
std::optional<T> lookUp(const std::array<Named<T>, N>& table, std::string_view name)
{
    for (const Named<T>& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

constexpr int kMaxColumn = 1000;

std::optional<int> columnNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxColumn)
        return std::nullopt;
    return value;
}

Applied wrongValue(const char* what, std::string_view value)
{
    return {std::string(what) + " '" + std::string(value) + "'", std::nullopt};
}

template <typename T, std::size_t N>
Applied choose(const std::array<Named<T>, N>& table, T& field, std::string_view value,
               const char* what)
{
    const std::optional<T> chosen = lookUp(table, value);
    if (!chosen)
        return wrongValue(what, value);
    field = *chosen;
    return {};
}

Applied setColumn(int& field, std::string_view value)
{
    const std::optional<int> column = columnNumber(value);
    if (!column)
        return wrongValue("not a column number:", value);
    field = *column;
    return {};
}

constexpr std::array<OptionSpec, 11> kOptions{{
    {"format", 'f', "FORMAT",
     "text (an aligned table, the default), csv (UTF-8\n"
     "with BOM and CRLF, for spreadsheets) or json",
     [](CommandLine& c, std::string_view v) {
         return choose(kFormats, c.report.format, v, "unknown format");
     }},
    {"encoding", 'e', "ENC",
     "auto (the default: UTF-8 with or without BOM,\n"
     "otherwise CP932), utf-8, or cp932 (Shift_JIS)",
     [](CommandLine& c, std::string_view v) {
         return choose(kEncodings, c.reading.encoding, v, "unknown encoding");
     }},
    {"no-nisen", 0, nullptr, "make the amounts up without the 2,000 yen note",
     [](CommandLine& c, std::string_view) {
         c.reading.includeNisen = false;
         return Applied{};
     }},
    {"totals-only", 't', nullptr, "write only the totals",
     [](CommandLine& c, std::string_view) {
         c.report.totalsOnly = true;
         return Applied{};
     }},
    {"bank", 'b', nullptr,
     "add the bank order: each coin's total as rolls of\n"
     "50 (棒金) and loose coins",
     [](CommandLine& c, std::string_view) {
         c.report.bankOrder = true;
         return Applied{};
     }},
    {"skip-bad", 'k', nullptr,
     "leave out lines that are not amounts (still listed\n"
     "on standard error) instead of failing",
     [](CommandLine& c, std::string_view) {
         c.skipBad = true;
         return Applied{};
     }},
    {"header", 0, "WHEN",
     "auto (the default: a first line whose amount\n"
     "column holds no digit; named on standard\n"
     "error), yes or no",
     [](CommandLine& c, std::string_view v) {
         return choose(kHeaderChoices, c.reading.header, v, "--header takes auto, yes or no, not");
     }},
    {"name-column", 0, "N", "the column of the names (default 1)",
     [](CommandLine& c, std::string_view v) { return setColumn(c.reading.nameColumn, v); }},
    {"amount-column", 0, "N", "the column of the amounts (default 2)",
     [](CommandLine& c, std::string_view v) { return setColumn(c.reading.amountColumn, v); }},
    {"help", 'h', nullptr, "show this help and exit",
     [](CommandLine&, std::string_view) {
         return Applied{{}, usageText()};
     }},
    {"version", 'V', nullptr, "show the version and exit",
     [](CommandLine&, std::string_view) {
         return Applied{{}, std::string("tallivo-cli " TALLIVO_VERSION "\n")};
     }},
}};

constexpr const char* kUsageHead =
    R"(Usage: tallivo-cli [OPTION]... [FILE]...
Breaks each amount down into yen notes and coins, largest first, and writes
the 金種表: one row per amount and the totals over all of them.

With no FILE, or when FILE is -, reads standard input. An input holds one
amount per line, or a CSV/TSV table with a name column and an amount column
and an optional header row. Amounts may be written with grouping commas,
full-width digits, a leading ¥ or ￥ and a trailing 円.

)";

constexpr const char* kUsageTail = R"(
Exit status:
  0  the table was written
  1  some lines are not amounts; nothing was written to standard output
  2  the command line is wrong
  3  an input could not be read
  4  the output could not be written (a full disk, a closed pipe)
)";

constexpr std::size_t kHelpColumn = 26;

ParsedCommandLine usageError(const std::string& message)
{
    ParsedCommandLine parsed;
    parsed.exitStatus = kUsage;
    parsed.error = "tallivo-cli: " + message + "\nTry 'tallivo-cli --help'.\n";
    return parsed;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// The long option a name stands for: itself, or the one option it begins.
const OptionSpec* findLong(std::string_view name, bool& ambiguous)
{
    ambiguous = false;
    const OptionSpec* found = nullptr;
    for (const OptionSpec& option : kOptions) {
        const std::string_view full = option.longName;
        if (full == name)
            return &option;
        if (full.substr(0, name.size()) == name) {
            ambiguous = found != nullptr;
            found = &option;
        }
    }
    return ambiguous ? nullptr : found;
}

const OptionSpec* findShort(char name)
{
    for (const OptionSpec& option : kOptions) {
        if (option.shortName == name)
            return &option;
    }
    return nullptr;
}

} // namespace

std::string usageText()
{
    std::string text = kUsageHead;
    for (const OptionSpec& option : kOptions) {
        std::string head = "  ";
        head += option.shortName ? std::string("-") + option.shortName + ", " : "    ";
        head += std::string("--") + option.longName;
        if (option.valueName)
            head += std::string("=") + option.valueName;
        // The help starts in its column, under a name too long for it.
        if (head.size() + 2 > kHelpColumn) {
            text += head + "\n";
            head.clear();
        }
        std::string_view help = option.help;
        while (!help.empty()) {
            const std::size_t end = std::min(help.find('\n'), help.size());
            head.resize(kHelpColumn, ' '); // the names are ASCII: bytes are columns
            text += head;
            text += help.substr(0, end);
            text += '\n';
            head.clear();
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    return text + kUsageTail;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine commandLine;
    bool optionsEnded = false;

    auto apply = [&](const OptionSpec& option,
                     std::string_view value) -> std::optional<ParsedCommandLine> {
        Applied applied = option.apply(commandLine, value);
        if (applied.finalOutput) {
            ParsedCommandLine done;
            done.output = std::move(*applied.finalOutput);
            return done;
        }
        if (!applied.error.empty())
            return usageError(applied.error);
        return std::nullopt;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            commandLine.inputs.push_back(argument);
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
            const OptionSpec* option = findLong(name, ambiguous);
            if (!option)
                return usageError((ambiguous ? "ambiguous option " : "unknown option ") +
                                  quoted(argument.substr(0, equals)));
            std::string_view value;
            if (option->valueName) {
                if (equals != std::string::npos)
                    value = std::string_view(argument).substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return usageError("missing value for " + quoted(argument));
            } else if (equals != std::string::npos) {
                return usageError("option " + quoted(std::string("--") + option->longName) +
                                  " takes no value");
            }
            if (std::optional<ParsedCommandLine> done = apply(*option, value))
                return *done;
            continue;
        }

        // Short options, possibly several in one word; a value is the rest of
        // the word or the next argument.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const OptionSpec* option = findShort(argument[at]);
            if (!option)
                return usageError("unknown option " + quoted(std::string("-") + argument[at]));
            std::string_view value;
            if (option->valueName) {
                if (at + 1 < argument.size())
                    value = std::string_view(argument).substr(at + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    return usageError("missing value for " +
                                      quoted(std::string("-") + argument[at]));
                at = argument.size();
            }
            if (std::optional<ParsedCommandLine> done = apply(*option, value))
                return *done;
        }
    }

    commandLine.reading.keepRows = !commandLine.report.totalsOnly;
    if (commandLine.inputs.empty())
        commandLine.inputs.emplace_back("-");
    ParsedCommandLine parsed;
    parsed.commandLine = std::move(commandLine);
    return parsed;
}

} // namespace tallivo::cli
