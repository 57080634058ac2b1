#include "cli/command_line.h"

#include "cli/option_help.h"
#include "core/cash_rule.h"
#include "core/version.h"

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

constexpr std::array<Named<Format>, 4> kFormats{{
    {"text", Format::Text},
    {"csv", Format::Csv},
    {"json", Format::Json},
    {"xlsx", Format::Xlsx},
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

// "1,2": several columns, each once.
Applied setColumns(std::vector<int>& field, std::string_view value)
{
    std::vector<int> columns;
    for (std::size_t begin = 0; begin <= value.size();) {
        const std::size_t end = std::min(value.find(',', begin), value.size());
        const std::optional<int> column = columnNumber(value.substr(begin, end - begin));
        if (!column || std::find(columns.begin(), columns.end(), *column) != columns.end())
            return wrongValue("not a list of different column numbers:", value);
        columns.push_back(*column);
        begin = end + 1;
    }
    field = std::move(columns);
    return {};
}

// A whole number of yen or rows, grouped by thousands or not.
Applied setCount(std::optional<std::int64_t>& field, std::string_view value, const char* what)
{
    std::string digits;
    bool fits = !value.empty();
    for (std::size_t i = 0; fits && i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else // commas only between groups of three
            fits = c == ',' && !digits.empty() && (value.size() - i - 1) % 4 == 3;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!fits || digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return wrongValue(what, value);
    field = number;
    return {};
}

// One item of the rule's text form ("exclude=10000,2000"), added to the rule.
Applied addRuleItem(CommandLine& c, const char* key, std::string_view value)
{
    if (value.empty())
        return wrongValue("no denominations given:", value);
    if (!c.ruleText.empty())
        c.ruleText += ' ';
    c.ruleText += std::string(key) + "=" + std::string(value);
    return {};
}

Applied setPath(std::string& field, std::string_view value)
{
    if (value.empty())
        return wrongValue("not a file name:", value);
    field = std::string(value);
    return {};
}

Applied setSkipLines(int& field, std::string_view value)
{
    int lines = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
    if (error != std::errc() || end != value.data() + value.size() || lines < 0)
        return wrongValue("not a number of lines:", value);
    field = lines;
    return {};
}

constexpr std::array<Named<print::Orientation>, 2> kOrientations{{
    {"portrait", print::Orientation::Portrait},
    {"landscape", print::Orientation::Landscape},
}};

// A text printed on the pages, as given (UTF-8).
Applied setPageText(CommandLine& c, std::string& field, std::string_view value)
{
    c.pdf.pageOptionsGiven = true;
    field = std::string(value);
    return {};
}

constexpr std::array<Named<Encoding>, 4> kOutputEncodings{{
    {"utf-8", Encoding::Utf8},
    {"UTF-8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},
}};

// A plain array: its size is the number of options written, never a number to keep up.
constexpr OptionSpec kOptions[] = {
    {"format", 'f', "FORMAT",
     "text (an aligned table, the default), csv (UTF-8\n"
     "with BOM and CRLF, for spreadsheets), json, xlsx\n"
     "(a workbook: the table and the 金種別集計) or pdf\n"
     "(pages to print); xlsx and pdf are written with -o FILE",
     [](CommandLine& c, std::string_view v) {
         c.pdf.wanted = v == "pdf";
         return c.pdf.wanted ? Applied{} : choose(kFormats, c.report.format, v, "unknown format");
     }},
    {"layout", 0, "LAYOUT",
     "with -f pdf: table (the 金種表, the default),\n"
     "receipt (a stamp box per row), slips (one per\n"
     "pay envelope, several to a page) or envelope\n"
     "(printed on the envelope, one a page)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = true;
         const std::optional<print::Layout> layout = print::layoutFromOption(v);
         if (!layout)
             return wrongValue("unknown layout", v);
         c.pdf.layout = *layout;
         return Applied{};
     }},
    {"date", 0, "YYYY-MM-DD", "with -f pdf or xlsx: the pay date printed (default today)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.dateGiven = true;
         c.pdf.payDate = print::parseIsoDate(v);
         return c.pdf.payDate ? Applied{} : wrongValue("not a date (YYYY-MM-DD):", v);
     }},
    {"paper", 0, "SIZE",
     "with -f pdf: A4 (the default), B5 or A3; for\n"
     "--layout=envelope kaku8 (角形8号), naga3 (長形3号,\n"
     "the default) or naga4 (長形4号)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = c.pdf.paperGiven = true;
         const std::optional<print::Paper> paper = print::paperFromName(v);
         if (!paper)
             return wrongValue("unknown paper size", v);
         c.pdf.pageSetup.paper = *paper;
         return Applied{};
     }},
    {"orientation", 0, "WAY", "with -f pdf: portrait (the default) or landscape",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = true;
         return choose(kOrientations, c.pdf.pageSetup.orientation, v, "unknown orientation");
     }},
    {"company", 0, "NAME", "with -f pdf: the company (会社名) on every page",
     [](CommandLine& c, std::string_view v) { return setPageText(c, c.pdf.company, v); }},
    {"title", 0, "TEXT", "with -f pdf: what is paid, e.g. 給与 or 賞与",
     [](CommandLine& c, std::string_view v) { return setPageText(c, c.pdf.title, v); }},
    {"period", 0, "TEXT",
     "with -f pdf: the pay period, as written or\n"
     "YYYY-MM (default: the month of --date, 2027年1月分)",
     [](CommandLine& c, std::string_view v) {
         return setPageText(c, c.pdf.period, print::periodFromOption(v));
     }},
    {"stamps", 0, "LABEL[,LABEL]...",
     "with -f pdf: one to four boxes for seals and their\n"
     "labels (default 作成,確認,承認)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = true;
         std::optional<std::vector<std::string>> stamps = print::parseStamps(v);
         if (!stamps)
             return wrongValue("not one to four labels for the stamp boxes:", v);
         c.pdf.stamps = std::move(*stamps);
         return Applied{};
     }},
    {"id-column", 0, "N",
     "with -f pdf: the column of the 社員番号 (default: the\n"
     "one the header titles so, 社員番号, 従業員番号, ...)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = true;
         return setColumn(c.pdf.idColumn, v);
     }},
    {"group-column", 0, "N",
     "with -f pdf: the column of the 所属 (department; default:\n"
     "the one the header titles so, 所属, 部署, 部門, ...)",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = true;
         return setColumn(c.pdf.groupColumn, v);
     }},
    {"group-by", 0, "COLUMN",
     "with -f pdf: the rows by department, a subtotal for\n"
     "each and their summary at the end; COLUMN is 所属\n"
     "(the --group-column, else the header's 所属) or its number",
     [](CommandLine& c, std::string_view v) {
         c.pdf.pageOptionsGiven = c.pdf.byGroup = true;
         if (v == "所属")
             return Applied{};
         int column = 0;
         if (Applied wrong = setColumn(column, v); !wrong.error.empty())
             return wrongValue("--group-by takes 所属 or a column number, not", v);
         if (c.pdf.groupColumn != 0 && c.pdf.groupColumn != column)
             return wrongValue("--group-by names another column than --group-column:", v);
         c.pdf.groupColumn = column;
         return Applied{};
     }},
    {"page-per-group", 0, nullptr, "with --group-by: each department from a new page",
     [](CommandLine& c, std::string_view) {
         c.pdf.pageOptionsGiven = c.pdf.pagePerGroup = true;
         return Applied{};
     }},
    {"carried-totals", 0, nullptr,
     "with -f pdf: the running total carried from page\n"
     "to page on the 金種表 (前頁より繰越, 次頁へ繰越)",
     [](CommandLine& c, std::string_view) {
         c.pdf.pageOptionsGiven = c.pdf.carriedTotals = true;
         return Applied{};
     }},
    {"output", 'o', "FILE",
     "write to FILE instead of standard output; FILE is\n"
     "replaced only when the whole run succeeds",
     [](CommandLine& c, std::string_view v) {
         if (v.empty())
             return wrongValue("not a file name:", v);
         c.outputPath = std::string(v);
         return Applied{};
     }},
    {"worksheet", 0, "SHEET",
     "of a workbook (.xlsx), the sheet to read: its name\n"
     "or its number from 1 (default: the first)",
     [](CommandLine& c, std::string_view v) {
         if (v.empty())
             return wrongValue("not a sheet:", v);
         c.worksheet = std::string(v);
         return Applied{};
     }},
    {"encoding", 'e', "ENC",
     "auto (the default: a byte order mark, else UTF-8\n"
     "when all of the input is UTF-8, else CP932), utf-8\n"
     "or cp932 (Shift_JIS); UTF-16 is read by its mark",
     [](CommandLine& c, std::string_view v) {
         return choose(kEncodings, c.reading.encoding, v, "unknown encoding");
     }},
    {"output-encoding", 0, "ENC",
     "utf-8 (the default) or cp932, for older systems\n"
     "(text and csv; a name CP932 cannot hold fails)",
     [](CommandLine& c, std::string_view v) {
         return choose(kOutputEncodings, c.report.encoding, v, "unknown output encoding");
     }},
    {"no-nisen", 0, nullptr, "make the amounts up without the 2,000 yen note",
     [](CommandLine& c, std::string_view) {
         c.includeNisen = false;
         return Applied{};
     }},
    {"totals-only", 't', nullptr, "write only the totals",
     [](CommandLine& c, std::string_view) {
         c.report.totalsOnly = true;
         return Applied{};
     }},
    {"bank", 'b', nullptr,
     "add the bank order: notes in bundles of 100 (帯封),\n"
     "coins in rolls of 50 (棒金), and loose pieces",
     [](CommandLine& c, std::string_view) {
         c.report.bankOrder = true;
         return Applied{};
     }},
    {"skip-bad", 'k', nullptr,
     "leave out lines that are not amounts (listed on\n"
     "standard error, counted in the report) instead\n"
     "of failing",
     [](CommandLine& c, std::string_view) {
         c.skipBad = true;
         return Applied{};
     }},
    {"header", 0, "WHEN",
     "auto (the default: a first line whose amount cell\n"
     "is a column title such as 支給額 or 金額; named\n"
     "on standard error), yes or no",
     [](CommandLine& c, std::string_view v) {
         return choose(kHeaderChoices, c.reading.header, v, "--header takes auto, yes or no, not");
     }},
    {"skip-lines", 0, "N",
     "pass over the first N lines (a title, a date);\n"
     "without it, lines above the table are passed over\n"
     "and named on standard error",
     [](CommandLine& c, std::string_view v) { return setSkipLines(c.reading.skipLines, v); }},
    {"skip-total-rows", 0, nullptr,
     "pass over total lines (合計, 小計, 部門計, Total...\n"
     "in any column, or no name and the sum of the rows\n"
     "above) instead of refusing them",
     [](CommandLine& c, std::string_view) {
         c.reading.skipTotalRows = true;
         return Applied{};
     }},
    {"name-column", 0, "N[,N]...",
     "the columns of the names, each a column of the\n"
     "report (default: from the header, else 1)",
     [](CommandLine& c, std::string_view v) { return setColumns(c.reading.nameColumns, v); }},
    {"amount-column", 0, "N",
     "the column of the amounts (default: the header's\n"
     "cash column, else its net pay, else its amount;\n"
     "without a header the one column of amounts)",
     [](CommandLine& c, std::string_view v) { return setColumn(c.reading.amountColumn, v); }},
    {"exclude", 0, "F[,F]...",
     "do not use these denominations (金種指定), e.g.\n"
     "--exclude=10000,2000",
     [](CommandLine& c, std::string_view v) { return addRuleItem(c, "exclude", v); }},
    {"min", 0, "F:N[,F:N]...",
     "at least N pieces of F in every amount, e.g.\n"
     "--min=1000:5",
     [](CommandLine& c, std::string_view v) { return addRuleItem(c, "min", v); }},
    {"max", 0, "F:N[,F:N]...", "at most N pieces of F in every amount",
     [](CommandLine& c, std::string_view v) { return addRuleItem(c, "max", v); }},
    {"rule-column", 0, "N",
     "a column holding each row's own rule, in the form\n"
     "\"exclude=10000 min=1000:5\"; an empty cell takes\n"
     "the rule of the options above",
     [](CommandLine& c, std::string_view v) { return setColumn(c.ruleColumn, v); }},
    {"stock", 0, "FILE",
     "pay the rows in list order from the notes and\n"
     "coins in FILE (a count: \"face,count\" lines, or\n"
     "金種,枚数 and 一万円=3; \"1,*\" for any number); a row\n"
     "that takes a piece from the bank (the stock cannot\n"
     "pay it, or only with more than 20 coins of a kind)\n"
     "is named and counted; with --bank, the order is\n"
     "what the stock lacks",
     [](CommandLine& c, std::string_view v) { return setPath(c.stockPath, v); }},
    {"fee-profile", 0, "FILE",
     "the bank's fee tiers (\"11-500 = 550\"), for the\n"
     "fee of the bank order",
     [](CommandLine& c, std::string_view v) { return setPath(c.feeProfilePath, v); }},
    {"expect-total", 0, "YEN", "fail unless the amounts add up to YEN",
     [](CommandLine& c, std::string_view v) {
         return setCount(c.expectTotal, v, "not an amount of yen:");
     }},
    {"expect-count", 0, "N", "fail unless there are N rows",
     [](CommandLine& c, std::string_view v) {
         return setCount(c.expectCount, v, "not a number of rows:");
     }},
    {"help", 'h', nullptr, "show this help and exit",
     [](CommandLine&, std::string_view) {
         return Applied{{}, usageText()};
     }},
    {"version", 'V', nullptr, "show the version and exit",
     [](CommandLine&, std::string_view) {
         return Applied{{}, std::string("tallivo-cli " TALLIVO_VERSION "\n")};
     }},
};

constexpr const char* kUsageHead =
    R"(Usage: tallivo-cli [OPTION]... [FILE]...
  or:  tallivo-cli count [OPTION]... [FILE | FACE=COUNT]...
Breaks each amount down into yen notes and coins, largest first, and writes
the 金種表: one row per amount and the totals over all of them. The second
form counts a drawer instead (see tallivo-cli count --help).

With no FILE, or when FILE is -, reads standard input. An input holds one
amount per line, or a CSV/TSV table with name columns and an amount column
and an optional header row, as payroll packages and spreadsheets export it.
The amount is the money for the envelope: a cash column (現金支給額), else the
net pay (差引支給額), never the gross beside it; the column taken is named on
standard error, and one that cannot be told is asked for (--amount-column).
Amounts may be written with grouping commas (only between groups of three),
full-width digits, a leading ¥ or ￥ and a trailing 円. A line that does not
fit the table, a total line, a head count or a date is named on standard
error and nothing is written.
On Windows, * and ? in a FILE stand for the files they match (給与*.csv).

In CSV output, a name that begins with = + - @ gets a leading apostrophe, so
that a spreadsheet shows it as text rather than running it as a formula; in
text output, control characters in names are shown as escapes (\x1B).

)";

constexpr const char* kUsageTail = R"(
Exit status:
  0  the table was written
  1  some lines are not amounts (or their rules cannot pay them);
     nothing was written to standard output
  2  the command line is wrong, an input's amount column cannot be
     told, or a --stock or --fee-profile file holds a bad line
  3  an input could not be read
  4  the output could not be written (a full disk, a closed pipe)
  5  the total or the number of rows is not what --expect-total or
     --expect-count says; nothing was written
)";

// The envelope layout prints on envelopes, and only it does; an envelope
// is fed upright.
std::string checkPaper(PdfOptions& pdf)
{
    const bool envelopeLayout = pdf.layout == print::Layout::Envelope;
    if (envelopeLayout && !pdf.paperGiven)
        pdf.pageSetup.paper = print::kDefaultEnvelope;
    const bool envelopePaper = print::isEnvelope(pdf.pageSetup.paper);
    if (envelopeLayout && !envelopePaper)
        return "--layout=envelope prints on envelopes: --paper=kaku8, naga3 or naga4";
    if (!envelopeLayout && envelopePaper)
        return "--paper=" + std::string(print::paperName(pdf.pageSetup.paper)) +
               " is an envelope: it goes with --layout=envelope";
    if (envelopeLayout && pdf.pageSetup.orientation == print::Orientation::Landscape)
        return "an envelope is printed upright: --layout=envelope does not go with "
               "--orientation=landscape";
    return {};
}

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
    return kUsageHead + optionHelpText(kOptions) + kUsageTail;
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

    if (!commandLine.includeNisen)
        commandLine.ruleText += commandLine.ruleText.empty() ? "exclude=2000" : " exclude=2000";
    if (const RuleReading rule = readRuleText(commandLine.ruleText); !rule.ok())
        return usageError("the denominations asked for: " + rule.error->message());
    // The further columns each row is handed, in this order: its rule, its
    // 社員番号, its 所属.
    PdfOptions& pdf = commandLine.pdf;
    for (const int column : {commandLine.ruleColumn, pdf.idColumn, pdf.groupColumn}) {
        if (column == 0)
            continue;
        std::vector<int>& others = commandLine.reading.otherColumns;
        if (std::find(others.begin(), others.end(), column) != others.end())
            return usageError("column " + std::to_string(column) +
                              " is given for two of --rule-column, --id-column and "
                              "--group-column");
        others.push_back(column);
    }
    const std::vector<int>& names = commandLine.reading.nameColumns;
    if (std::find(names.begin(), names.end(), commandLine.reading.amountColumn) != names.end())
        return usageError("the amount column " + std::to_string(commandLine.reading.amountColumn) +
                          " cannot also be a name column");
    if (commandLine.report.encoding == Encoding::Cp932 && commandLine.report.format == Format::Json)
        return usageError("JSON is always written in UTF-8: --output-encoding=cp932 goes with "
                          "text or csv");
    const bool workbook = !pdf.wanted && commandLine.report.format == Format::Xlsx;
    if (workbook) {
        if (commandLine.outputPath.empty())
            return usageError("-f xlsx writes a file: name it with -o FILE");
        if (commandLine.report.encoding == Encoding::Cp932)
            return usageError("a workbook holds its text in Unicode: --output-encoding=cp932 goes "
                              "with text or csv");
        const auto date = pdf.payDate.value_or(print::today());
        commandLine.report.period = "支給日 " + print::japaneseDate(date);
    }
    if (pdf.wanted) {
        if (commandLine.outputPath.empty())
            return usageError("-f pdf writes a file: name it with -o FILE");
        if (commandLine.report.totalsOnly)
            return usageError("-f pdf prints every row: it does not go with --totals-only");
        if (std::string error = checkPaper(pdf); !error.empty())
            return usageError(error);
        const bool list =
            pdf.layout == print::Layout::Table || pdf.layout == print::Layout::Receipt;
        if (pdf.pagePerGroup && (!pdf.byGroup || !list))
            return usageError("--page-per-group goes with --group-by, on the 金種表 or the "
                              "receipt list");
        if (pdf.carriedTotals && pdf.layout != print::Layout::Table)
            return usageError("--carried-totals goes with the 金種表 (--layout=table)");
    } else if (pdf.pageOptionsGiven) {
        return usageError("--layout, --paper and the other page options go with -f pdf");
    } else if (pdf.dateGiven && !workbook) {
        return usageError("--date goes with -f pdf or -f xlsx");
    }
    if (commandLine.inputs.empty())
        commandLine.inputs.emplace_back("-");
    ParsedCommandLine parsed;
    parsed.commandLine = std::move(commandLine);
    return parsed;
}

} // namespace tallivo::cli
